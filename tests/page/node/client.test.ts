import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_NODE_URL, SHARE_ORIGIN } from '../../../page/node/config';
import { NodeError } from '../../../page/node/errors';
import { fakeNode, type SentRequest } from '../fake-node';

const FORM = 'application/x-www-form-urlencoded';

describe('NodeClient request building', () => {
  type Case = [string, (c: ReturnType<typeof fakeNode>['client']) => Promise<unknown>, Partial<SentRequest>];
  const cases: Case[] = [
    ['an empty query member is left out', (c) => c.search(''), { method: 'GET', url: 'http://127.0.0.1:8100/search', body: undefined }],
    ['query members are encoded', (c) => c.search('a&b c'), { url: 'http://127.0.0.1:8100/search?q=a%26b%20c' }],
    ['comments page by query', (c) => c.comments('s/1', 50), { url: 'http://127.0.0.1:8100/seeds/s%2F1/comments?limit=50&offset=50' }],
    ['an empty form member is sent as name=', (c) => c.comment('s1', ''), { method: 'POST', body: 'text=' }],
    ['login trims the user name', (c) => c.login('  ann ', ' pw '), { body: 'username=ann&password=%20pw%20' }],
    ['register leaves an empty e-mail out', (c) => c.register('ann', 'pw', '  '), { body: 'username=ann&password=pw' }],
    ['createWallet names an unnamed wallet', (c) => c.createWallet('  '), { body: 'name=Default%20Wallet' }],
    ['edit sends tags as one text', (c) => c.edit('s1', { tags: ['a', 'b'] }), { body: 'tags=a%2Cb' }],
    [
      'createAd maps its members',
      (c) => c.createAd({ seedId: 's', walletId: 'w', budget: 5, maxCpm: 1.5, days: 3 }),
      { body: 'seed_id=s&wallet_id=w&budget=5&max_cpm=1.5&days=3' },
    ],
  ];
  it.each(cases)('%s', async (_name, call, expected) => {
    const { client, sent } = fakeNode();
    client.token = 'tok';
    await call(client);
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject(expected);
  });

  it('the like POST carries an empty form body and its type; DELETE carries neither', async () => {
    const { client, sent } = fakeNode();
    client.token = 'tok';
    await client.like('s1');
    await client.unfollow('ann b');
    const [like, unfollow] = sent;
    expect(like).toMatchObject({ method: 'POST', url: 'http://127.0.0.1:8100/seeds/s1/like', body: '' });
    expect(like?.headers).toEqual({ Accept: 'application/json', Authorization: 'Bearer tok', 'Content-Type': FORM });
    expect(unfollow).toMatchObject({ method: 'DELETE', url: 'http://127.0.0.1:8100/users/ann%20b/follow', body: undefined });
    expect(unfollow?.headers).toEqual({ Accept: 'application/json', Authorization: 'Bearer tok' });
  });

  it('sends the token only where the endpoint takes it', async () => {
    const { client, sent } = fakeNode(() => ({ body: { items: [] } }));
    await client.feed();
    client.token = 'tok';
    await client.feed();
    await client.seed('s1');
    await client.wallet('w1');
    expect(sent.map((r) => r.headers.Authorization)).toEqual([undefined, 'Bearer tok', 'Bearer tok', undefined]);
  });

  it('a required endpoint while logged out fails with 401 and sends nothing', async () => {
    const { client, sent } = fakeNode();
    await expect(client.bookmarks()).rejects.toMatchObject({ status: 401, message: 'Please log in first.' });
    await expect(client.upload({ title: '', description: '', tags: '', exclusive: false }, () => {}, 'u1'))
      .rejects.toMatchObject({ status: 401, message: 'Please log in first.' });
    await client.logout();
    expect(sent).toHaveLength(0);
  });

  it('send posts the amount a quarter cent above, as JSON', async () => {
    const { client, sent } = fakeNode();
    client.token = 'tok';
    await client.send('w1', ' w2 ', 1, 'thanks');
    await client.send('w1', 'w2', 250, '');
    expect(sent[0]?.headers['Content-Type']).toBe('application/json');
    expect(JSON.parse(String(sent[0]?.body))).toEqual({ sender: 'w1', recipient: 'w2', amount: 0.0125, reason: 'thanks' });
    expect(JSON.parse(String(sent[1]?.body)).amount).toBe(2.5025);
  });

  it('uploadAvatar sends one multipart part without setting the content type itself', async () => {
    const { client, sent } = fakeNode(() => ({ body: '' }));
    client.token = 'tok';
    await client.uploadAvatar(new Blob([new Uint8Array([1, 2, 3])], { type: 'image/jpeg' }));
    const body = sent[0]?.body as FormData;
    expect(body).toBeInstanceOf(FormData);
    expect((body.get('avatar') as File).name).toBe('avatar.jpg');
    expect(sent[0]?.headers['Content-Type']).toBeUndefined();
  });

  it('logout revokes exactly the token in use by its SHA-256 prefix', async () => {
    const { client, sent } = fakeNode(() => ({ status: 204 }));
    client.token = 'abc';
    await client.logout();
    // SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223...
    expect(sent[0]).toMatchObject({ method: 'DELETE', url: 'http://127.0.0.1:8100/auth/tokens/ba7816bf8f01cfea' });
  });
});

describe('NodeClient answers', () => {
  it('gives parsed JSON, null for an empty body, and lists default to empty', async () => {
    const answers = [{ body: { user: 'ann', token: 't' } }, { status: 204 }, { body: {} }];
    const { client } = fakeNode(() => answers.shift() ?? {});
    client.token = 'tok';
    expect(await client.login('ann', 'pw')).toEqual({ user: 'ann', token: 't' });
    await expect(client.request('POST', '/x')).resolves.toBeNull();
    expect(await client.mine()).toEqual([]);
  });

  it('a 2xx body that is not JSON is an error; an error body that is not JSON falls back to the status', async () => {
    const answers = [{ body: '<html>' }, { status: 502, body: '<html>' }];
    const { client } = fakeNode(() => answers.shift() ?? {});
    await expect(client.feed()).rejects.toMatchObject({ status: 200, message: 'Unexpected response from the node.' });
    await expect(client.feed()).rejects.toMatchObject({ status: 502, message: 'The node had a problem (HTTP 502). Try again later.' });
  });

  it.each([[null], [{}], [{ sealed: null }], [{ sealed: false }], [{ sealed: 0 }], [{ sealed: '' }]])('a backup export answering %j is unexpected', async (body) => {
    const { client } = fakeNode(() => ({ body }));
    client.token = 'tok';
    await expect(client.exportBackup('pw', 'phrase')).rejects.toMatchObject({ status: 200, message: 'Unexpected response from the node.' });
  });

  it('a transport failure is status 0 with the reason as detail; the caller\'s abort is rethrown unchanged', async () => {
    const { client } = fakeNode((request) => {
      if (request.signal?.aborted) return request.signal.reason as Error;
      return new TypeError('Connection refused');
    });
    const failure = await client.feed().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(NodeError);
    expect(failure).toMatchObject({ status: 0, message: "Can't reach the node. Check your connection and the node address.", detail: 'Connection refused' });
    const controller = new AbortController();
    const reason = new DOMException('left the view', 'AbortError');
    controller.abort(reason);
    await expect(client.feed(controller.signal)).rejects.toBe(reason);
  });

  it('times out after 30 s as status 0', async () => {
    vi.useFakeTimers();
    try {
      const { client } = fakeNode((request) => new Promise((resolve) => {
        request.signal?.addEventListener('abort', () => resolve(new DOMException('timed out', 'TimeoutError')));
      }));
      const pending = client.feed().catch((error: unknown) => error);
      await vi.advanceTimersByTimeAsync(30_000);
      expect(await pending).toMatchObject({ status: 0, detail: 'timed out' });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('401 handling', () => {
  const wrongPassword = { status: 401, body: { detail: 'Invalid Credentials' } };

  it('a wrong password under passwordCheck keeps the login', async () => {
    const { client } = fakeNode(() => wrongPassword);
    const expired = vi.fn();
    client.token = 'tok';
    client.onUnauthorized = expired;
    await expect(client.exportBackup('bad', 'phrase')).rejects.toMatchObject({ status: 401, message: 'Wrong password.', detail: 'Invalid Credentials' });
    await expect(client.newRecoveryCode('bad')).rejects.toMatchObject({ message: 'Wrong password.' });
    expect(expired).not.toHaveBeenCalled();
  });

  it('the same answer to an ordinary request ends the login', async () => {
    const { client } = fakeNode(() => wrongPassword);
    const expired = vi.fn(() => { client.token = ''; });
    client.token = 'tok';
    client.onUnauthorized = expired;
    await expect(client.bookmarks()).rejects.toMatchObject({ status: 401, message: 'Invalid Credentials' });
    expect(expired).toHaveBeenCalledTimes(1);
  });

  it('another 401 under passwordCheck still ends the login', async () => {
    const { client } = fakeNode(() => ({ status: 401, body: { detail: 'Token revoked' } }));
    const expired = vi.fn();
    client.token = 'tok';
    client.onUnauthorized = expired;
    await expect(client.exportBackup('pw', 'phrase')).rejects.toMatchObject({ message: 'Token revoked' });
    expect(expired).toHaveBeenCalledTimes(1);
  });

  it('a 401 to a request without auth, or to an old login after a new one began, ends nothing', async () => {
    let answer: (value: { status: number }) => void = () => {};
    const { client } = fakeNode((request) =>
      request.url.endsWith('/auth/login') ? { status: 401 } : new Promise((resolve) => { answer = resolve; }));
    const expired = vi.fn();
    client.onUnauthorized = expired;
    client.token = 'old';
    await expect(client.login('ann', 'bad')).rejects.toMatchObject({ status: 401 });
    const stale = client.bookmarks();
    client.token = 'new';
    answer({ status: 401 });
    await expect(stale).rejects.toMatchObject({ status: 401 });
    expect(expired).not.toHaveBeenCalled();
  });
});

describe('health, media and share links', () => {
  it('shares one pending health request per node and asks again after a failure', async () => {
    const answers: Array<{ status?: number; body?: object }> = [{ status: 503 }, { body: { phone_required_to_post: true } }, { body: {} }];
    const { client, sent } = fakeNode(() => answers.shift() ?? {});
    const first = client.health();
    expect(client.health()).toBe(first);
    await expect(first).rejects.toMatchObject({ status: 503 });
    expect(await client.health()).toEqual({ phone_required_to_post: true });
    expect(await client.health()).toEqual({ phone_required_to_post: true });
    client.baseUrl = 'http://127.0.0.1:8101';
    expect(await client.health()).toEqual({});
    expect(sent.map((r) => r.url)).toEqual([
      'http://127.0.0.1:8100/health', 'http://127.0.0.1:8100/health', 'http://127.0.0.1:8101/health',
    ]);
  });

  it('media puts node paths on the current node and leaves absolute URLs alone', () => {
    const { client } = fakeNode();
    expect(client.media('media/a.jpg')).toBe('http://127.0.0.1:8100/media/a.jpg');
    expect(client.media('/media/a.jpg')).toBe('http://127.0.0.1:8100/media/a.jpg');
    expect(client.media('HTTPS://cdn.example/a.jpg')).toBe('HTTPS://cdn.example/a.jpg');
    expect(client.media('')).toBe('');
    expect(client.media(undefined)).toBe('');
  });

  it('share links use the public node whatever node is in use', () => {
    const { client } = fakeNode();
    expect(DEFAULT_NODE_URL).toMatch(/^https:\/\/[^/]+$/);
    expect(client.shareUrl('a b/c')).toBe(`${SHARE_ORIGIN}/p/a%20b%2Fc`);
  });
});
