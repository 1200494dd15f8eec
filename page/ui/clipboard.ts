import { el } from './dom';

/** Copies text; true when it was copied. Falls back to the copy command where the clipboard is refused. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const area = el('textarea', { style: 'position: fixed; top: 0; left: 0; opacity: 0', readonly: true });
    area.value = text;
    document.body.appendChild(area);
    area.select();
    try {
      return document.execCommand('copy');
    } catch {
      return false;
    } finally {
      area.remove();
    }
  }
}
