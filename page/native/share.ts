// Typed calls of the native commands that help share a seed elsewhere.
import { invoke } from './bridge';

export interface TeaserFile {
  /** The node's address. */
  baseUrl: string;
  /** The seed's teaser path on the node. */
  path: string;
  /** What the clip's file name is made from. */
  fileName: string;
}

/** Saves a seed's teaser clip in the user's videos folder; resolves with the saved file's path. */
export function saveTeaserFile(teaser: TeaserFile): Promise<string> {
  return invoke<string>('save_teaser', { ...teaser });
}

export interface NativeShare {
  text: string;
  baseUrl: string;
  teaser: string | null;
  fileName: string;
}

/** Opens the system's share sheet (phones only); resolves true when the teaser clip was attached. */
export function shareNatively(share: NativeShare): Promise<boolean> {
  return invoke<boolean>('share_native', { ...share });
}
