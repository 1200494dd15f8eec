import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_NODE_URL } from '../../../page/node/config';
import { NodeClient } from '../../../page/node/client';
import { normalizeNodeUrl } from '../../../page/state/node-url';
import { PREFS_KEY, loadPrefs, type PrefsStorage } from '../../../page/state/prefs';
import { AppState } from '../../../page/state/app-state';
import { collectEarnings } from '../../../page/state/earnings';
import { fakeNode } from '../fake-node';

const NODE = 'http://127.0.0.1:8100';

function memoryStorage(initial: Record<string, string> = {}): PrefsStorage & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (key) => data.get(key) ?? null, setItem: (key, value) => void data.set(key, value) };
}

function fakeSessions(stored: string | null = null) {
  const store = {
    value: stored,
    failSave: false,
    load: vi.fn(async () => store.value),
    save: vi.fn(async (value: string) => {
      if (store.failSave) throw 'Couldn\'t access platform secure storage: no bus';
      store.value = value;
    }),
    forget: vi.fn(async () => { store.value = null; }),
  };
  return store;
}

function setup(options: { session?: string | null; prefs?: object; client?: NodeClient } = {}) {
  const client = options.client ?? new NodeClient({ fetch: async () => new Response('{}') });
  const sessions = fakeSessions(options.session ?? null);
  const storage = memoryStorage(options.prefs ? { [PREFS_KEY]: JSON.stringify(options.prefs) } : {});
  const events = new EventTarget();
  const expired = vi.fn();
  events.addEventListener('qav:expired', expired);
  const state = new AppState(client, { sessions, storage, events });
  const changes = vi.fn();
  state.onChange(changes);
  const storedPrefs = () => JSON.parse(storage.data.get(PREFS_KEY) ?? '{}');
  return { client, sessions, storage, state, expired, changes, storedPrefs };
}

describe('preferences', () => {
  it.each([
    ['missing', undefined, { nodeOverride: '', stayLoggedIn: true, wallets: [] }],
    ['not JSON', '{oops', { nodeOverride: '', stayLoggedIn: true, wallets: [] }],
    ['of the wrong types', '{"nodeOverride":5,"stayLoggedIn":false,"wallets":"x"}', { nodeOverride: '', stayLoggedIn: false, wallets: [] }],
    [
      'with a damaged wallet entry among good ones',
      '{"nodeOverride":"http://n","wallets":[null,{"owner":"a","node":"n","id":"w","name":"main","backedUp":true,"lastSeenCents":5}]}',
      { nodeOverride: 'http://n', stayLoggedIn: true, wallets: [{ owner: 'a', node: 'n', id: 'w', name: 'main', backedUp: true, lastSeenCents: 5 }] },
    ],
  ])('stored prefs %s load as expected', (_name, text, expected) => {
    expect(loadPrefs(memoryStorage(text === undefined ? {} : { [PREFS_KEY]: text }))).toEqual(expected);
  });

  it('a storage that throws gives the defaults and drops writes silently', () => {
    const broken: PrefsStorage = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
    const state = new AppState(new NodeClient(), { storage: broken, sessions: fakeSessions(), events: null });
    expect(state.prefs.stayLoggedIn).toBe(true);
    expect(() => state.setNode(NODE)).not.toThrow();
  });

  it.each([
    ['  http://127.0.0.1:8100///  ', 'http://127.0.0.1:8100'],
    ['HTTPS://Node.Example:9000/api/', 'HTTPS://Node.Example:9000/api'],
    ['ftp://node.example', ''],
    ['node.example', ''],
    ['http://', ''],
    ['https:// bad host', ''],
  ])('normalizeNodeUrl(%j) is %j', (text, expected) => {
    expect(normalizeNodeUrl(text)).toBe(expected);
  });
});

describe('restore and begin', () => {
  it('takes up the login stored for the chosen node', async () => {
    const session = JSON.stringify({ node: NODE, user: 'Ann', token: 'tok' });
    const { client, state, changes } = setup({ session, prefs: { nodeOverride: `${NODE}/` } });
    expect(await state.restore()).toBe(true);
    expect([client.baseUrl, client.token, state.user, state.loggedIn]).toEqual([NODE, 'tok', 'Ann', true]);
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a session of another node', JSON.stringify({ node: 'http://127.0.0.1:9999', user: 'Ann', token: 'tok' })],
    ['a session without token', JSON.stringify({ node: NODE, user: 'Ann' })],
    ['text that is not JSON', 'garbage'],
    ['JSON null', 'null'],
  ])('ignores %s and leaves the stored entry alone', async (_name, session) => {
    const { client, state, sessions } = setup({ session, prefs: { nodeOverride: NODE } });
    expect(await state.restore()).toBe(false);
    expect(client.token).toBe('');
    expect(sessions.value).toBe(session);
    expect(sessions.forget).not.toHaveBeenCalled();
  });

  it('a store that cannot be read means no login; the default node is used without an override', async () => {
    const { client, state, sessions } = setup();
    sessions.load.mockRejectedValueOnce("Couldn't access platform secure storage: no bus");
    expect(await state.restore()).toBe(false);
    expect(client.baseUrl).toBe(DEFAULT_NODE_URL);
  });

  it('begin stores the session only when asked to stay, and a failing store only warns', async () => {
    const { state, sessions, storedPrefs, changes } = setup({ prefs: { nodeOverride: NODE } });
    await state.restore();
    state.blocked.add('bob');
    await state.begin('Ann', 'tok', true);
    expect(JSON.parse(sessions.value ?? '')).toEqual({ node: NODE, user: 'Ann', token: 'tok' });
    expect(state.blocked.size).toBe(0);
    await state.begin('Ann', 'tok2', false);
    expect(sessions.value).toBeNull();
    expect(storedPrefs().stayLoggedIn).toBe(false);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    sessions.failSave = true;
    await state.begin('Ann', 'secret-token', true);
    expect(state.loggedIn).toBe(true);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]?.[0]).toBe("couldn't remember the session");
    expect(JSON.stringify(warn.mock.calls)).not.toContain('secret-token');
    warn.mockRestore();
    expect(changes).toHaveBeenCalledTimes(3);
  });
});

describe('the login signal', () => {
  it.each<[string, (state: AppState) => unknown, boolean]>([
    ['a session begins', (state) => state.begin('Bob', 'tok2', false), true],
    ['the session ends', (state) => state.clear(), true],
    ['the login expires', (state) => state.clear(true), true],
    ['another node is chosen', (state) => state.setNode('http://127.0.0.1:8200'), true],
    ['the same node is chosen again', (state) => state.setNode(`${NODE}/`), false],
    ['a wallet is learnt', (state) => state.learnWallets(['w1']), false],
  ])('is aborted when %s: %s', async (_name, change, aborted) => {
    const { state } = setup({ prefs: { nodeOverride: NODE } });
    await state.restore();
    await state.begin('Ann', 'tok', false);
    const login = state.loginSignal;
    await change(state);
    expect(login.aborted).toBe(aborted);
    expect(state.loginSignal.aborted).toBe(false);
  });

  it('a restored login starts a new one; clearing while logged out keeps it', async () => {
    const { state } = setup({ session: JSON.stringify({ node: NODE, user: 'Ann', token: 'tok' }), prefs: { nodeOverride: NODE } });
    const before = state.loginSignal;
    expect(await state.restore()).toBe(true);
    expect(before.aborted).toBe(true);
    const loggedOut = setup().state;
    const none = loggedOut.loginSignal;
    loggedOut.clear();
    expect(none.aborted).toBe(false);
  });
});

describe('clear, logout and expiry', () => {
  it('clear while logged out fires no event and calls no listener', () => {
    const { state, expired, changes, sessions } = setup();
    state.clear(true);
    expect(expired).not.toHaveBeenCalled();
    expect(changes).not.toHaveBeenCalled();
    expect(sessions.forget).toHaveBeenCalledTimes(1);
  });

  it('a 401 while logged in clears the session, fires "qav:expired" once, and later requests need a login', async () => {
    const { client, sent } = fakeNode(() => ({ status: 401, body: { detail: 'expired' } }));
    const { state, expired, sessions } = setup({ client, session: JSON.stringify({ node: NODE, user: 'Ann', token: 'tok' }), prefs: { nodeOverride: NODE } });
    await state.restore();
    state.pendingRecoveryCode = 'CODE';
    const results = await Promise.allSettled([client.bookmarks(), client.mine()]);
    expect(results.map((r) => r.status)).toEqual(['rejected', 'rejected']);
    expect(expired).toHaveBeenCalledTimes(1);
    expect([state.loggedIn, state.pendingRecoveryCode, sessions.value]).toEqual([false, '', null]);
    await expect(client.followingFeed()).rejects.toMatchObject({ status: 401, message: 'Please log in first.' });
    expect(sent).toHaveLength(2);
  });

  it('logout clears the login even when the node refuses, without the expiry event', async () => {
    const { client } = fakeNode(() => ({ status: 500 }));
    const { state, expired, changes } = setup({ client });
    await state.begin('Ann', 'tok', true);
    await state.logout();
    expect(state.loggedIn).toBe(false);
    expect(expired).not.toHaveBeenCalled();
    expect(changes).toHaveBeenCalledTimes(2);
  });
});

describe('setNode', () => {
  it('keeps the login for the same address and ends it locally for another', async () => {
    const { state, client, storedPrefs, expired } = setup({ prefs: { nodeOverride: NODE } });
    await state.restore();
    await state.begin('Ann', 'tok', true);
    expect(state.setNode(`${NODE}//`)).toBe(true);
    expect(state.loggedIn).toBe(true);
    expect(state.setNode('http://127.0.0.1:8200/')).toBe(true);
    expect([state.loggedIn, client.baseUrl, storedPrefs().nodeOverride]).toEqual([false, 'http://127.0.0.1:8200', 'http://127.0.0.1:8200']);
    expect(state.setNode(DEFAULT_NODE_URL)).toBe(true);
    expect(storedPrefs().nodeOverride).toBe('');
    expect(expired).not.toHaveBeenCalled();
  });

  it.each(['ftp://x', 'node.example', '   '])('refuses %j and changes nothing', (text) => {
    const { state, client, changes } = setup();
    const before = client.baseUrl;
    expect(state.setNode(text)).toBe(false);
    expect(client.baseUrl).toBe(before);
    expect(changes).not.toHaveBeenCalled();
  });
});

describe('wallets', () => {
  async function loggedIn(prefs: object = { nodeOverride: NODE }) {
    const context = setup({ prefs });
    await context.state.restore();
    await context.state.begin('Ann', 'tok', false);
    context.changes.mockClear();
    return context;
  }

  it('learnWallets names the first "main" and the rest "Wallet", skipping bad and known ids', async () => {
    const { state, changes, storedPrefs } = await loggedIn();
    state.learnWallets(['w1', 'w2', 'x'.repeat(129), '', 'w3', 'w1']);
    expect(state.wallets().map((w) => [w.id, w.name])).toEqual([['w1', 'main'], ['w2', 'Wallet'], ['w3', 'Wallet']]);
    expect(storedPrefs().wallets).toHaveLength(3);
    state.learnWallets(['w2', 'x'.repeat(129)]);
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it('rememberWallet renames a known wallet only with a name and adds new ones', async () => {
    const { state } = await loggedIn();
    state.rememberWallet('w1', '');
    state.rememberWallet('w1', 'Savings');
    state.rememberWallet('w1', '');
    expect(state.wallets()).toEqual([{ owner: 'Ann', node: NODE, id: 'w1', name: 'Savings', backedUp: false, lastSeenCents: -1 }]);
  });

  it('matches the owner without regard to case but the node exactly', async () => {
    const other = { owner: 'ANN', node: NODE.toUpperCase(), id: 'w9', name: 'x', backedUp: true, lastSeenCents: 0 };
    const mine = { ...other, node: NODE, id: 'w1' };
    const { state } = await loggedIn({ nodeOverride: NODE, wallets: [other, mine] });
    expect(state.wallets().map((w) => w.id)).toEqual(['w1']);
  });

  it('noteBalance records the first sighting, reports rises and records falls', async () => {
    const { state } = await loggedIn();
    state.learnWallets(['w1']);
    expect(state.noteBalance('w1', 500)).toBe(0);
    expect(state.noteBalance('w1', 750)).toBe(250);
    expect(state.noteBalance('w1', 100)).toBe(0);
    expect(state.noteBalance('w1', 150)).toBe(50);
    expect(state.noteBalance('unknown', 999)).toBe(0);
  });

  it('backups: needed while one wallet here is not backed up', async () => {
    const { state } = await loggedIn();
    expect(state.needsBackup()).toBe(false);
    state.learnWallets(['w1', 'w2']);
    expect(state.needsBackup()).toBe(true);
    state.markBackedUp();
    expect(state.needsBackup()).toBe(false);
  });

  it('a wallet added by its id is not the user\'s: no earnings, no backup needed, never marked; the node can claim it', async () => {
    const { state, storedPrefs } = await loggedIn();
    state.learnWallets(['w1']);
    state.rememberWallet('x1', 'Shop', true);
    state.markBackedUp();
    expect(state.needsBackup()).toBe(false);
    expect(state.noteBalance('x1', 100)).toBe(0);
    expect(state.noteBalance('x1', 900)).toBe(0);
    expect(state.wallets().find((w) => w.id === 'x1')).toMatchObject({ backedUp: false, added: true, lastSeenCents: 900 });
    expect(storedPrefs().wallets[1]).toMatchObject({ id: 'x1', added: true });
    // Reported by the node as the user's: from then on it is their own.
    state.learnWallets(['x1']);
    expect(state.needsBackup()).toBe(true);
    expect(state.noteBalance('x1', 1000)).toBe(100);
  });

  it('markBackedUp with the ids of a file marks only those', async () => {
    const { state } = await loggedIn();
    state.learnWallets(['w1', 'w2', 'w3']);
    state.markBackedUp(['w2', 'elsewhere']);
    expect(state.wallets().map((w) => w.backedUp)).toEqual([false, true, false]);
  });

  it('collectEarnings adds the gains of every wallet, preferring balance_cents, ignoring failures and answers without a balance', async () => {
    const balances: Record<string, object | number> = { w1: { balance: 1.01 }, w2: { balance: 3, balance_cents: 250 }, w3: 500, w4: { id: 'w4' } };
    const { client } = fakeNode((request) => {
      const answer = balances[request.url.split('/').pop() ?? ''];
      return typeof answer === 'number' ? { status: answer } : { body: answer ?? {} };
    });
    const { state } = setup({ client, prefs: { nodeOverride: NODE } });
    await state.restore();
    await state.begin('Ann', 'tok', false);
    state.learnWallets(['w1', 'w2', 'w3', 'w4']);
    expect(await collectEarnings(state)).toBe(0);
    balances.w1 = { balance: 2.5 };
    balances.w2 = { balance_cents: 300 };
    // A wallet first seen now is a first sighting, not 4 QAV earned since an answer without a balance.
    balances.w4 = { balance: 4 };
    expect(await collectEarnings(state)).toBe(149 + 50);
    expect(state.wallets().map((note) => note.lastSeenCents)).toEqual([250, 300, -1, 400]);
  });
});

describe('what the user sees', () => {
  it('hides reported seeds and blocked owners, and knows what is mine', async () => {
    const { state } = setup({ prefs: { nodeOverride: NODE } });
    expect(state.isMine({ owner: '' })).toBe(false);
    await state.begin('Ann', 'tok', false);
    state.reported.add('s1');
    state.blocked.add('bob');
    expect(state.isHiddenForMe({ id: 's1', owner: 'x' })).toBe(true);
    expect(state.isHiddenForMe({ id: 's2', owner: 'BoB' })).toBe(true);
    expect(state.isHiddenForMe({ id: 's2', owner: 'ann' })).toBe(false);
    expect(state.isMine({ owner: 'aNN' })).toBe(true);
  });
});
