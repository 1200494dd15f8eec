// Whether the node answers: every request says so as it ends (an answer of any status means it was
// reached; a failed transport or a time-out means it was not). The shell shows one banner for it.
import { NodeError } from './errors';

type Listener = (reachable: boolean) => void;

let reachable = true;
const listeners = new Set<Listener>();

export function noteReachable(answered: boolean): void {
  if (answered === reachable) return;
  reachable = answered;
  for (const listener of [...listeners]) listener(answered);
}

export function nodeReachable(): boolean {
  return reachable;
}

/** Calls the listener whenever the node stops or starts answering; returns what stops that. */
export function onReachability(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The failure of a node that was not reached (rather than one that answered with an error). */
export function isUnreachable(error: unknown): boolean {
  return error instanceof NodeError && error.status === 0;
}
