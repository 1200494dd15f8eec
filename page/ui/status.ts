// The small status line beside a control: progress in muted text, failures in red, success in green.

export type StatusStyle = 'muted' | 'error' | 'success';

const CLASSES: Record<StatusStyle, string> = { muted: 'small muted status', error: 'small danger status', success: 'small success status' };

export function setStatus(line: HTMLElement, text: string, style: StatusStyle): void {
  line.className = CLASSES[style];
  line.textContent = text;
}
