/** The node address to use for what the user typed, or an empty text when it is not acceptable. */
export function normalizeNodeUrl(text: string): string {
  const trimmed = text.trim().replace(/\/+$/, '');
  if (!/^https?:\/\/./i.test(trimmed)) return '';
  try {
    new URL(trimmed);
  } catch {
    return '';
  }
  return trimmed;
}
