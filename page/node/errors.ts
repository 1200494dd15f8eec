/** Every failure of a node request: the message is worded for the user. */
export class NodeError extends Error {
  /** The HTTP status; 0 when the node was not reached or timed out, -1 when the native upload failed. */
  readonly status: number;
  /** Extra text for diagnosis: the transport error, the node's own message or the raw body. */
  readonly detail: string;

  constructor(status: number, message: string, detail = '') {
    super(message);
    this.name = 'NodeError';
    this.status = status;
    this.detail = detail;
  }
}

export const UNREACHABLE_MESSAGE = "Can't reach the node. Check your connection and the node address.";
export const LOGIN_FIRST_MESSAGE = 'Please log in first.';
export const UNEXPECTED_MESSAGE = 'Unexpected response from the node.';

const STATUS_MESSAGES: Record<number, string> = {
  0: UNREACHABLE_MESSAGE,
  400: 'The node rejected the request.',
  401: 'Your session has expired. Please log in again.',
  403: 'Not allowed with this account or token.',
  404: 'Not found.',
  409: 'That already exists.',
  429: 'Too many requests. Try again in a moment.',
};

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// One entry of a validation error list: {loc: [..., field], msg}.
function describeEntry(entry: unknown): string {
  const record = isRecord(entry) ? entry : {};
  const loc = Array.isArray(record.loc) ? record.loc : [];
  const field = loc.length > 0 ? String(loc[loc.length - 1]) : 'field';
  const msg = record.msg ?? (isRecord(entry) ? '' : entry);
  return `${field}: ${String(msg)}`;
}

/** The user's message for a failed answer: the node's own words when it gave some, else by status. */
export function describeError(status: number, body: unknown): string {
  const detail = isRecord(body) ? body.detail : undefined;
  if (typeof detail === 'string' && detail !== '') return detail;
  if (Array.isArray(detail) && detail.length > 0) return detail.map(describeEntry).join('; ');
  const known = STATUS_MESSAGES[status];
  if (known !== undefined) return known;
  if (status >= 500) return `The node had a problem (HTTP ${status}). Try again later.`;
  return `Request failed (HTTP ${status}).`;
}

/** The text of whatever was thrown: bridge failures are plain strings. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
