// The composer's draft: what the user typed and chose survives leaving the route and a restart, per
// user and node, until the post goes out.
import type { ShareTargetId } from '../../social';
import { pageStorage } from '../../state/prefs';

export interface Draft {
  title: string;
  text: string;
  exclusive: boolean;
  targets: ShareTargetId[];
  teaserSeconds: number;
}

export const EMPTY_DRAFT: Readonly<Draft> = Object.freeze({ title: '', text: '', exclusive: false, targets: ['x'] as ShareTargetId[], teaserSeconds: 5 });

const TARGET_IDS: readonly string[] = ['x', 'linkedin', 'substack'];

function draftKey(user: string, node: string): string {
  return `qav.draft.v1:${user}@${node}`;
}

// A stored draft, with anything damaged or missing taken from the empty one.
function parsed(text: string | null): Draft {
  let value: unknown = null;
  try {
    value = text ? JSON.parse(text) : null;
  } catch {
    value = null;
  }
  const stored = (typeof value === 'object' && value !== null ? value : {}) as Partial<Record<keyof Draft, unknown>>;
  const str = (v: unknown, fallback: string) => (typeof v === 'string' ? v : fallback);
  return {
    title: str(stored.title, ''),
    text: str(stored.text, ''),
    exclusive: stored.exclusive === true,
    targets: Array.isArray(stored.targets)
      ? stored.targets.filter((t): t is ShareTargetId => typeof t === 'string' && TARGET_IDS.includes(t))
      : [...EMPTY_DRAFT.targets],
    teaserSeconds: [5, 10, 30].includes(stored.teaserSeconds as number) ? (stored.teaserSeconds as number) : 5,
  };
}

export function loadDraft(user: string, node: string): Draft {
  try {
    return parsed(pageStorage()?.getItem(draftKey(user, node)) ?? null);
  } catch {
    return { ...EMPTY_DRAFT, targets: [...EMPTY_DRAFT.targets] };
  }
}

/** Keeps the draft; an untouched one is not worth a stored entry. */
export function saveDraft(user: string, node: string, draft: Draft): void {
  if (JSON.stringify(draft) === JSON.stringify(EMPTY_DRAFT)) return clearDraft(user, node);
  try {
    pageStorage()?.setItem(draftKey(user, node), JSON.stringify(draft));
  } catch {
    // A full or blocked storage only costs the draft.
  }
}

export function clearDraft(user: string, node: string): void {
  try {
    globalThis.localStorage?.removeItem(draftKey(user, node));
  } catch {
    // Nothing kept, nothing to clear.
  }
}
