// The native download: the user picks where a file goes, the desktop app streams it there and
// reports its progress; a download under way can be cancelled by its id.
import { Channel, invoke } from './bridge';

export interface DownloadProgress {
  received: number;
  /** The whole size when the server declared it, else 0. */
  total: number;
}

export interface DownloadOptions {
  /** Names the download for `cancelDownload`. */
  downloadId?: string;
  onProgress?: (progress: DownloadProgress) => void;
}

/** The native side's words for a download the user cancelled. */
export const DOWNLOAD_CANCELLED = 'Download cancelled.';

/**
 * Downloads url to a place the user picks. Resolves with the saved file's path, or null when the
 * user closed the save dialog; rejects with an Error carrying the native message (the node's own
 * words when it refused the file).
 */
export async function downloadFile(url: string, defaultName: string, options: DownloadOptions = {}): Promise<string | null> {
  let channel: Channel<DownloadProgress> | null = null;
  try {
    const args: Record<string, unknown> = { url, defaultName };
    if (options.onProgress) args.onProgress = channel = new Channel(options.onProgress);
    if (options.downloadId) args.downloadId = options.downloadId;
    return await invoke<string | null>('download_file', args);
  } catch (error) {
    // A call refused before the command saw the channel leaves it to nobody.
    channel?.release();
    throw error instanceof Error ? error : new Error(String(error));
  }
}

/** Stops the download of that id; it then fails with "Download cancelled.". */
export async function cancelDownload(downloadId: string): Promise<void> {
  await invoke('cancel_download', { downloadId });
}
