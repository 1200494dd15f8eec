import { invoke } from '../native/bridge';
import { IN_SHELL } from '../native/flags';

/** Opens a URL in the system's browser (a new tab outside the app); false when that failed. */
export async function openExternal(url: string): Promise<boolean> {
  try {
    if (IN_SHELL) await invoke('plugin:opener|open_url', { url });
    else window.open(url, '_blank', 'noopener');
    return true;
  } catch {
    return false;
  }
}
