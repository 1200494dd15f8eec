// Typed calls of the native commands for the user's own files: the pick dialogs and the handles they
// hand out, reading a picked file, a video's length and size, OneDrive's online-only files, the
// cancel of an upload or fetch, and saving a text where the user chooses. The page never sees a path,
// only a handle.
import { Channel, invoke } from './bridge';

/** A picked file as the native side describes it; `id` is its handle. */
export interface PickedFile {
  id: string;
  name: string;
  size: number;
  mime: string;
  online_only: boolean;
  /** The same for two picks of one file, different for different files (absent from older hosts). */
  key?: string;
}

export interface VideoInfo {
  duration: number;
  width: number;
  height: number;
}

export interface TransferProgress {
  sent: number;
  total: number;
}

/** Which dialog filter a pick uses. */
export type PickKind = 'image' | 'backup' | 'media' | 'file';

/** Opens the open-file dialog for a kind; null when the user closed it. */
export function pickFile(kind: PickKind): Promise<PickedFile | null> {
  return invoke<PickedFile | null>('pick_file', { kind });
}

/** Picks several videos, or every video in several folders; null when the user closed the dialog. */
export function pickVideos(mode: 'folder' | 'files'): Promise<PickedFile[] | null> {
  return invoke<PickedFile[] | null>('pick_videos', { mode });
}

/** Drops a handle; nothing to report when it was gone already. */
export function forgetPicked(id: string): void {
  invoke('forget_picked', { id }).catch(() => {});
}

/** The whole file, refused natively when it is over maxBytes. */
export async function readPicked(id: string, maxBytes: number): Promise<Uint8Array<ArrayBuffer>> {
  const bytes = await invoke<ArrayBuffer>('read_picked', { id, maxBytes });
  return new Uint8Array(bytes);
}

/** The file's first maxBytes bytes, or all of a smaller file; a bigger file is not refused. */
export async function readPickedStart(id: string, maxBytes: number): Promise<Uint8Array<ArrayBuffer>> {
  const bytes = await invoke<ArrayBuffer>('read_picked', { id, maxBytes, start: true });
  return new Uint8Array(bytes);
}

/** A video's length and picture size; null when they can't be read. */
export async function videoInfo(id: string): Promise<VideoInfo | null> {
  try {
    return await invoke<VideoInfo | null>('video_info', { id });
  } catch {
    return null;
  }
}

/** True when one of the files lives only in OneDrive's cloud and OneDrive isn't running. */
export async function oneDriveMissing(ids: readonly string[]): Promise<boolean> {
  if (ids.length === 0) return false;
  try {
    return (await invoke<boolean>('onedrive_missing', { ids: [...ids] })) === true;
  } catch {
    return false;
  }
}

export async function oneDriveRunning(): Promise<boolean> {
  try {
    return (await invoke<boolean>('onedrive_status')) === true;
  } catch {
    return false;
  }
}

/** Starts OneDrive; rejects with the native message when it can't. */
export async function startOneDrive(): Promise<void> {
  await invoke('start_onedrive');
}

/** Fetches an online-only file to disk; `cancelUpload(uploadId)` stops it. */
export async function makeAvailable(id: string, uploadId: string, onProgress: (progress: TransferProgress) => void): Promise<void> {
  const channel = new Channel<TransferProgress>(onProgress);
  try {
    await invoke('make_available', { id, uploadId, onProgress: channel });
  } catch (error) {
    channel.release();
    throw error;
  }
}

/** Stops the upload or fetch of that id; failures are of no interest. */
export function cancelUpload(uploadId: string): void {
  invoke('cancel_upload', { uploadId }).catch(() => {});
}

/** Saves a text through the save dialog; resolves with the saved path, or null when cancelled. */
export function saveText(defaultName: string, contents: string): Promise<string | null> {
  return invoke<string | null>('save_text', { defaultName, contents });
}
