// One toast for the whole page: a new message replaces the one shown and restarts its time.
import { el } from './dom';

export const TOAST_MS = 3000;
export const ERROR_TOAST_MS = 5000;

let hideTimer: ReturnType<typeof setTimeout> | undefined;

function toastElement(): HTMLElement {
  const existing = document.getElementById('toast');
  if (existing) return existing;
  const toast = el('div#toast', { role: 'status', 'aria-live': 'polite' });
  document.body.appendChild(toast);
  return toast;
}

export function showToast(message: string, isError = false): void {
  const toast = toastElement();
  toast.textContent = message;
  toast.classList.toggle('error', isError);
  toast.classList.add('show');
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => toast.classList.remove('show'), isError ? ERROR_TOAST_MS : TOAST_MS);
}
