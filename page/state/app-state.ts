// The page's one state object: the login (held by the NodeClient, kept in the secure store), the
// preferences, and the per-user facts many views consult. Listeners hear of login and wallet changes.
import { DEFAULT_NODE_URL } from '../node/config';
import { errorText } from '../node/errors';
import type { NodeClient } from '../node/client';
import { balanceRead } from './balances';
import { normalizeNodeUrl } from './node-url';
import { loadPrefs, pageStorage, savePrefs, type Prefs, type PrefsStorage, type WalletNote } from './prefs';
import { secureSessionStore, type SessionStore } from './session-store';
import type { PlayLinks, VerifyStatus } from '../node/types';

export const EXPIRED_EVENT = 'qav:expired';
const MAX_WALLET_ID_LENGTH = 128;

/** A user on a node: whom a wallet note belongs to. */
export interface WalletOwner {
  user: string;
  node: string;
}

export interface AppStateOptions {
  sessions?: SessionStore;
  storage?: PrefsStorage | null;
  /** Where "qav:expired" is dispatched; the window in the page. */
  events?: EventTarget | null;
}

interface StoredSession {
  node?: unknown;
  user?: unknown;
  token?: unknown;
}

export class AppState {
  readonly client: NodeClient;
  prefs: Prefs;
  readonly blocked = new Set<string>();
  readonly reported = new Set<string>();
  verified: boolean | null = null;
  phoneRequired: boolean | null = null;
  pendingRecoveryCode = '';
  /** Where the logged-in user's photo is on the node; null while unknown or when they have none. */
  avatar: string | null = null;
  readonly playCache = new Map<string, { links: PlayLinks; until: number }>();
  readonly locked = new Set<string>();
  readonly listeners = new Set<() => void>();

  private readonly sessions: SessionStore;
  private readonly storage: PrefsStorage | null;
  private readonly events: EventTarget | null;
  private login = new AbortController();

  constructor(client: NodeClient, options: AppStateOptions = {}) {
    this.client = client;
    this.sessions = options.sessions ?? secureSessionStore;
    this.storage = options.storage === undefined ? pageStorage() : options.storage;
    this.events = options.events === undefined ? (typeof window === 'undefined' ? null : window) : options.events;
    this.prefs = loadPrefs(this.storage);
  }

  get loggedIn(): boolean {
    return this.client.token !== '';
  }

  get user(): string {
    return this.client.username;
  }

  get node(): string {
    return this.client.baseUrl;
  }

  /**
   * Aborted as soon as the login changes: a session begins or ends, or the node changes. Work done
   * for one login passes it to its requests or checks it, so that a late answer never lands in the
   * next user's state or screen.
   */
  get loginSignal(): AbortSignal {
    return this.login.signal;
  }

  private loginChanged(): void {
    const previous = this.login;
    this.login = new AbortController();
    previous.abort(new DOMException('The login changed.', 'AbortError'));
  }

  onChange(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  emit(): void {
    for (const listener of [...this.listeners]) listener();
  }

  savePrefs(): void {
    savePrefs(this.prefs, this.storage);
  }

  /** Takes up the login stored for the chosen node; true when there was one. */
  async restore(): Promise<boolean> {
    this.client.baseUrl = normalizeNodeUrl(this.prefs.nodeOverride) || DEFAULT_NODE_URL;
    this.client.onUnauthorized = () => this.clear(true);
    try {
      const text = await this.sessions.load();
      if (text === null) return false;
      const session = JSON.parse(text) as StoredSession | null;
      if (!session || session.node !== this.client.baseUrl) return false;
      if (typeof session.token !== 'string' || session.token === '') return false;
      this.client.token = session.token;
      this.client.username = typeof session.user === 'string' ? session.user : '';
    } catch {
      return false;
    }
    this.loginChanged();
    this.emit();
    return true;
  }

  /** Starts a session after a login or a registration. */
  async begin(user: string, token: string, stay: boolean): Promise<void> {
    this.resetPerUser();
    this.client.username = user;
    this.client.token = token;
    this.loginChanged();
    this.prefs.stayLoggedIn = stay;
    this.savePrefs();
    try {
      if (stay) await this.sessions.save(JSON.stringify({ node: this.client.baseUrl, user, token }));
      else await this.sessions.forget();
    } catch (error) {
      // The store's message never holds the value it was given, so it is safe to show here.
      console.warn("couldn't remember the session", errorText(error));
    }
    this.emit();
  }

  resetPerUser(): void {
    this.blocked.clear();
    this.reported.clear();
    this.playCache.clear();
    this.locked.clear();
    this.verified = null;
    this.phoneRequired = null;
    this.avatar = null;
  }

  /** Takes in the user's photo as the node gave it (the chrome shows it); login as in noteVerifyStatus. */
  noteAvatar(path: unknown, login: AbortSignal): void {
    const avatar = typeof path === 'string' && path !== '' ? path : null;
    if (login.aborted || avatar === this.avatar) return;
    this.avatar = avatar;
    this.emit();
  }

  /** Ends the session here; with expired set, tells the shell the node rejected the login. */
  clear(expired = false): void {
    const hadToken = this.client.token !== '';
    this.client.token = '';
    this.client.username = '';
    this.pendingRecoveryCode = '';
    this.resetPerUser();
    this.sessions.forget().catch(() => {});
    if (!hadToken) return;
    this.loginChanged();
    this.emit();
    if (expired) this.events?.dispatchEvent(new Event(EXPIRED_EVENT));
  }

  async logout(): Promise<void> {
    try {
      await this.client.logout();
    } catch {
      // The node may be unreachable or refuse; the login ends here all the same.
    }
    this.clear();
  }

  /** Switches to the node the user typed; false (and nothing changed) when it is not acceptable. */
  setNode(text: string): boolean {
    const address = normalizeNodeUrl(text);
    if (!address) return false;
    if (address !== this.client.baseUrl) {
      this.clear();
      this.client.baseUrl = address;
      this.loginChanged();
    }
    this.prefs.nodeOverride = address === DEFAULT_NODE_URL ? '' : address;
    this.savePrefs();
    this.emit();
    return true;
  }

  /**
   * Takes in the node's answer to a verification-status request made under `login` (the
   * loginSignal of then); an answer for a login that has ended is dropped. True when applied.
   */
  noteVerifyStatus(status: VerifyStatus | null, login: AbortSignal): boolean {
    if (login.aborted) return false;
    this.verified = status?.verified === true;
    this.learnWallets(Array.isArray(status?.wallets) ? status.wallets : []);
    return true;
  }

  /** Whose wallets the views show: the logged-in user on the current node. */
  get walletOwner(): WalletOwner {
    return { user: this.user, node: this.client.baseUrl };
  }

  /** The wallets of the logged-in user (or of `owner`) on the current node, in stored order. */
  wallets(owner = this.walletOwner): WalletNote[] {
    const user = owner.user.toLowerCase();
    return this.prefs.wallets.filter((note) => note.owner.toLowerCase() === user && note.node === owner.node);
  }

  private addWallet(id: string, name: string, added: boolean, owner = this.walletOwner): void {
    const note: WalletNote = { owner: owner.user, node: owner.node, id, name, backedUp: false, lastSeenCents: -1 };
    if (added) note.added = true;
    this.prefs.wallets.push(note);
  }

  /**
   * Adds a wallet to this user's list, or renames a known one. An `added` wallet is one the user
   * only named by its id; a wallet known to be the user's (created, imported, or reported by the
   * node) is taken as their own, also when it was added by id before. `owner` files it for a user
   * whose login has ended since they asked the node for it.
   */
  rememberWallet(id: string, name: string, added = false, owner = this.walletOwner): void {
    const known = this.wallets(owner).find((note) => note.id === id);
    if (known) {
      if (name) known.name = name;
      if (!added) delete known.added;
    } else this.addWallet(id, name || 'Wallet', added, owner);
    this.savePrefs();
    this.emit();
  }

  /** Takes in the wallets the node says are this user's. */
  learnWallets(ids: readonly string[]): void {
    let changed = false;
    for (const id of ids) {
      if (typeof id !== 'string' || id === '' || id.length > MAX_WALLET_ID_LENGTH) continue;
      const mine = this.wallets();
      const known = mine.find((note) => note.id === id);
      if (known?.added) delete known.added;
      else if (known) continue;
      else this.addWallet(id, mine.length === 0 ? 'main' : 'Wallet', false);
      changed = true;
    }
    if (!changed) return;
    this.savePrefs();
    this.emit();
  }

  /**
   * Records a wallet's balance and tells the views that show balances; returns how many cents it
   * grew since last seen. A wallet added by id is someone else's as far as this device knows: its
   * growth is no earning of the user's.
   */
  noteBalance(id: string, cents: number): number {
    balanceRead(id, cents);
    const note = this.wallets().find((entry) => entry.id === id);
    if (!note) return 0;
    const grew = note.lastSeenCents >= 0 && cents > note.lastSeenCents && !note.added;
    const gain = grew ? cents - note.lastSeenCents : 0;
    if (note.lastSeenCents !== cents) {
      note.lastSeenCents = cents;
      this.savePrefs();
    }
    return gain;
  }

  /** Marks the user's own wallets as backed up; with `ids`, only those among them (what a file held). */
  markBackedUp(ids?: readonly string[]): void {
    for (const note of this.wallets()) {
      if (!note.added && (ids === undefined || ids.includes(note.id))) note.backedUp = true;
    }
    this.savePrefs();
  }

  /** True while one of the user's own wallets has no backup; wallets added by id are not counted. */
  needsBackup(): boolean {
    return this.wallets().some((note) => !note.added && !note.backedUp);
  }

  isHiddenForMe(record: { id?: string; owner?: string }): boolean {
    if (record.id !== undefined && this.reported.has(record.id)) return true;
    return record.owner !== undefined && this.blocked.has(record.owner.toLowerCase());
  }

  isMine(record: { owner?: string }): boolean {
    return this.loggedIn && record.owner !== undefined && record.owner.toLowerCase() === this.user.toLowerCase();
  }
}
