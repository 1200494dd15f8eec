// The user's preferences on this device, kept as JSON in the web view's local storage. Bad or
// missing data falls back to the defaults; a storage that refuses writes is ignored.

export const PREFS_KEY = 'qav.prefs.v1';

/** One wallet this device knows, for one user on one node. */
export interface WalletNote {
  owner: string;
  node: string;
  id: string;
  name: string;
  /** An encrypted backup including it was saved or imported on this device. */
  backedUp: boolean;
  /** The balance in cents when last shown; -1 before the first sighting. */
  lastSeenCents: number;
  /**
   * Added by its id only: any wallet on the node can be, so it is watched but not taken for the
   * user's own. Its income is not the user's earnings and the user's backups do not hold it.
   */
  added?: boolean;
}

export interface Prefs {
  /** The node chosen by the user; empty means the default node. */
  nodeOverride: string;
  stayLoggedIn: boolean;
  wallets: WalletNote[];
}

export type PrefsStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The page's local storage, or null where it cannot be reached (even asking may throw). */
export function pageStorage(): PrefsStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// A stored wallet entry, or null when it is too damaged to name a wallet of a user on a node.
function walletNote(value: unknown): WalletNote | null {
  if (!isRecord(value)) return null;
  const { owner, node, id, name, backedUp, lastSeenCents, added } = value;
  if (typeof owner !== 'string' || typeof node !== 'string' || typeof id !== 'string') return null;
  return {
    owner,
    node,
    id,
    name: typeof name === 'string' ? name : 'Wallet',
    backedUp: backedUp === true,
    lastSeenCents: typeof lastSeenCents === 'number' && Number.isInteger(lastSeenCents) ? lastSeenCents : -1,
    ...(added === true ? { added: true } : {}),
  };
}

export function defaultPrefs(): Prefs {
  return { nodeOverride: '', stayLoggedIn: true, wallets: [] };
}

export function loadPrefs(storage: PrefsStorage | null = pageStorage()): Prefs {
  try {
    const stored: unknown = JSON.parse(storage?.getItem(PREFS_KEY) ?? '{}');
    if (!isRecord(stored)) return defaultPrefs();
    const { nodeOverride, stayLoggedIn, wallets } = stored;
    return {
      nodeOverride: typeof nodeOverride === 'string' ? nodeOverride : '',
      stayLoggedIn: stayLoggedIn === undefined ? true : stayLoggedIn !== false,
      wallets: Array.isArray(wallets) ? wallets.map(walletNote).filter((note) => note !== null) : [],
    };
  } catch {
    return defaultPrefs();
  }
}

export function savePrefs(prefs: Prefs, storage: PrefsStorage | null = pageStorage()): void {
  try {
    storage?.setItem(PREFS_KEY, JSON.stringify(prefs));
  } catch {
    // Storage full or unavailable: the preferences last for this page's life only.
  }
}
