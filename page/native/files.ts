// Typed calls of the native file commands: pick a file (kept by handle on the native side), read
// it, let it go, and save a text where the user chooses.
import { invoke } from './bridge';

/** What the native side knows of a picked file; `id` is its handle. */
export interface PickedFile {
  id: string;
  name: string;
  size: number;
  mime: string;
  online_only?: boolean;
}

/** Which dialog filter a pick uses. */
export type PickKind = 'image' | 'backup' | 'media' | 'file';

/** Opens the open-file dialog; null when the user cancelled it. */
export function pickFile(kind: PickKind): Promise<PickedFile | null> {
  return invoke<PickedFile | null>('pick_file', { kind });
}

/** The picked file's bytes; fails with the native message when it is larger than maxBytes. */
export function readPicked(id: string, maxBytes: number): Promise<ArrayBuffer> {
  return invoke<ArrayBuffer>('read_picked', { id, maxBytes });
}

/** Lets the native side drop the handle; its failure matters to nobody. */
export function forgetPicked(id: string): void {
  invoke('forget_picked', { id }).catch(() => {});
}

/** Saves a text through the save dialog; resolves with the saved path, or null when cancelled. */
export function saveText(defaultName: string, contents: string): Promise<string | null> {
  return invoke<string | null>('save_text', { defaultName, contents });
}
