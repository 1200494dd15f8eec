// The small status line beside a control: progress in muted text, failures in red, success in green.
import { showToast } from './toast';

export type StatusStyle = 'muted' | 'error' | 'success';

const CLASSES: Record<StatusStyle, string> = { muted: 'small muted status', error: 'small danger status', success: 'small success status' };

export function setStatus(line: HTMLElement, text: string, style: StatusStyle): void {
  line.className = CLASSES[style];
  line.textContent = text;
}

/**
 * The outcome of work that may outlive what its line is shown for: written there while `shown`,
 * told in a toast once the user has left (progress is then not worth a toast).
 */
export function tellStatus(line: HTMLElement, shown: boolean, text: string, style: StatusStyle): void {
  if (shown) setStatus(line, text, style);
  else if (style !== 'muted') showToast(text, style === 'error');
}
