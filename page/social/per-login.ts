// State that belongs to one login. Likes in flight and who the user follows are facts about the
// user logged in: when another user logs in (or nobody), the next reader gets a fresh value.
import { app } from '../state/app';

/** A getter of a value that is made again whenever the login changed since it was last read. */
export function perLogin<T>(make: () => T): () => T {
  let login: AbortSignal | null = null;
  let value: T | undefined;
  return () => {
    // Every login has its own signal, so a different signal means a different login.
    const current = app().state.loginSignal;
    if (current !== login || value === undefined) {
      login = current;
      value = make();
    }
    return value;
  };
}
