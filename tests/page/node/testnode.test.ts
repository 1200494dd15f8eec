// NodeClient against the real local test node, so the two agree on the wire. Skipped until the test
// node has been built (build/qav-testnode, or the path in QAV_TESTNODE).
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { NodeClient } from '../../../page/node/client';
import { AppState } from '../../../page/state/app-state';

const BINARY = process.env.QAV_TESTNODE ?? fileURLToPath(new URL('../../../build/qav-testnode', import.meta.url));

function startNode(dataDir: string): Promise<{ child: ChildProcess; url: string }> {
  const child = spawn(BINARY, ['--host', '127.0.0.1', '--port', '0', '--data', dataDir, '--demo'], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let output = '';
    child.stdout?.on('data', (chunk: Buffer) => {
      output += chunk.toString();
      const found = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (found?.[1]) resolve({ child, url: found[1] });
    });
    child.on('exit', (code) => reject(new Error(`the test node exited (${code}): ${output}`)));
  });
}

describe.skipIf(!existsSync(BINARY) && !process.env.QAV_TESTS_REQUIRE_ALL)('NodeClient against the test node', { timeout: 30_000 }, () => {
  let node: ChildProcess | undefined;
  let dataDir = '';
  const client = new NodeClient();
  const sessions = { load: async () => null, save: async () => {}, forget: async () => {} };
  const state = new AppState(client, { sessions, storage: null, events: null });
  const user = `ann${process.pid}`;

  beforeAll(async () => {
    dataDir = mkdtempSync(join(tmpdir(), 'qav-node-'));
    const started = await startNode(dataDir);
    node = started.child;
    expect(state.setNode(started.url)).toBe(true);
  });

  afterAll(() => {
    node?.kill();
    rmSync(dataDir, { recursive: true, force: true });
  });

  it('registers, logs in and reads the public feed and search', async () => {
    const registered = await client.register(` ${user} `, 'correct horse battery', '');
    expect(registered).toMatchObject({ user });
    const login = await client.login(user, 'correct horse battery');
    await state.begin(login.user, login.token, false);
    expect(await client.health()).toHaveProperty('phone_required_to_post');
    const feed = await client.feed();
    expect(feed.length).toBeGreaterThan(0);
    expect(feed[0]).toMatchObject({ id: expect.any(String), owner: expect.any(String), likes: expect.any(Number) });
    expect(Array.isArray(await client.search('demo'))).toBe(true);
    await expect(client.login(user, 'wrong')).rejects.toMatchObject({ status: 401 });
  });

  it('likes, bookmarks and comments with the empty-form and form bodies the node expects', async () => {
    const [seed] = await client.feed();
    expect(seed).toBeDefined();
    const id = seed!.id;
    expect(await client.like(id)).toMatchObject({ liked: true });
    expect(await client.bookmark(id)).toMatchObject({ bookmarked: true });
    expect((await client.bookmarks()).map((s) => s.id)).toContain(id);
    expect(await client.comment(id, 'Nice one ✓')).toMatchObject({ comment: { text: 'Nice one ✓' } });
    expect((await client.comments(id)).map((c) => c.text)).toContain('Nice one ✓');
    await expect(client.user('nobody-by-this-name')).rejects.toMatchObject({ status: 404 });
  });

  it('a wrong password for a backup keeps the login; a revoked token ends it', async () => {
    await client.createWallet('');
    await expect(client.exportBackup('not my password', 'a long backup passphrase')).rejects.toMatchObject({ status: 401, message: 'Wrong password.' });
    expect(state.loggedIn).toBe(true);
    const token = client.token;
    await client.logout();
    let expired = 0;
    client.onUnauthorized = () => { expired += 1; };
    client.token = token;
    await expect(client.me()).rejects.toMatchObject({ status: 401 });
    expect(expired).toBe(1);
  });
});
