// @vitest-environment happy-dom
// The seed page asks the node with the login, so a seed opened by id shows this viewer's like and
// follow; the node's copy merges into the record in hand without undoing what the viewer did.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import '../../../../page/views/seed/index';
import type { Seed } from '../../../../page/node/types';
import { mountShell } from '../../../../page/shell/frame';
import { navigate, showRoute } from '../../../../page/shell/navigation';
import { isFollowing, onSeedChange, seedChanged, setFollowing, toggleLike } from '../../../../page/social';
import { app } from '../../../../page/state/app';
import { NOT_ON_NODE } from '../../../../page/views/seed/index';

const { client, state } = app();
let unmount: () => void = () => {};

const record = (fields: Partial<Seed> = {}): Seed =>
  ({ id: 's1', owner: 'bob', title: 'Hello', description: 'Hello\nthere', content_type: 'text', likes: 3, views: 1, comments: 0, qav_earned: 0, ...fields });

/** Answers /seeds/s1 as the node does: per-viewer members only for a request with a login. */
function node(status = 200) {
  const sent: (string | undefined)[] = [];
  (client as unknown as { fetch: unknown }).fetch = async (url: string, init: RequestInit) => {
    const auth = (init.headers as Record<string, string>).Authorization;
    if (/\/seeds\/s1$/.test(url)) sent.push(auth);
    const seed = record({ views: 9, liked: auth !== undefined, following: auth !== undefined });
    const body = /\/seeds\/s1$/.test(url) ? (status === 200 ? seed : { detail: 'Seed not found' }) : { items: [] };
    return new Response(JSON.stringify(body), { status: /\/seeds\/s1$/.test(url) ? status : 200 });
  };
  return sent;
}

const centre = () => document.querySelector('.centre')!;
const followButton = () => centre().querySelector('button.follow');
const likeButton = () => [...centre().querySelectorAll('button')].find((b) => /Like/.test(b.textContent ?? ''));

beforeEach(async () => {
  client.baseUrl = 'http://127.0.0.1:8100';
  await state.begin('ann', 'token-a', false);
  const root = document.createElement('div');
  document.body.appendChild(root);
  unmount = mountShell(root);
});

afterEach(() => {
  unmount();
  state.clear();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('the seed page', () => {
  it('opened by id, shows the like and follow of the viewer it asked for', async () => {
    const sent = node();
    showRoute({ name: 'seed', id: 's1' });
    await vi.waitFor(() => expect(likeButton()?.textContent).toBe('♥ Liked'));
    expect(sent).toEqual(['Bearer token-a']);
    expect(isFollowing('bob')).toBe(true);
  });

  it('merges the node\'s copy into the record in hand, keeping the like the viewer just gave', async () => {
    node();
    const held = record({ liked: true, likes: 4, following: true });
    const heard = vi.fn();
    const stop = onSeedChange('s1', heard);
    showRoute({ name: 'seed', id: 's1', seed: held });
    expect(centre().textContent).toContain('1 views');
    await vi.waitFor(() => expect(heard).toHaveBeenCalled());
    stop();
    expect([held.views, held.liked]).toEqual([9, true]);
    expect(centre().textContent).toContain('9 views');
  });

  it('takes this viewer\'s like from the node over a record fetched before the login', async () => {
    node();
    // The card's record, handed on by "Log in to watch the full clip" while nobody was logged in.
    const held = record({ liked: false, following: false });
    showRoute({ name: 'seed', id: 's1', seed: held });
    await vi.waitFor(() => expect(likeButton()?.textContent).toBe('♥ Liked'));
    expect(isFollowing('bob')).toBe(true);
    expect(followButton()?.textContent).toBe('Following');
  });

  it('keeps a like still being sent over a node copy that predates it', async () => {
    node();
    let answerLike: (value: unknown) => void = () => {};
    vi.spyOn(client, 'like').mockReturnValue(new Promise((resolve) => (answerLike = resolve)) as never);
    (client as unknown as { fetch: unknown }).fetch = async () =>
      new Response(JSON.stringify(record({ views: 9, liked: true })), { status: 200 });
    const held = record({ liked: true });
    const liking = toggleLike(held);
    showRoute({ name: 'seed', id: 's1', seed: held });
    await vi.waitFor(() => expect(held.views).toBe(9));
    expect(held.liked).toBe(false);
    answerLike({ liked: false, like_count: 3 });
    await liking;
  });

  it('keeps a follow the user made over an older record saying otherwise', async () => {
    node();
    vi.spyOn(client, 'follow').mockResolvedValue({ followers: 1 });
    await setFollowing('bob', true);
    showRoute({ name: 'seed', id: 's1', seed: record({ following: false }) });
    expect(followButton()?.textContent).toBe('Following');
    expect(isFollowing('bob')).toBe(true);
  });

  it.each<[string, Partial<Seed>, string]>([
    ['a public seed', {}, 'New text'],
    ['an exclusive text, whose text is in its play links', { exclusive: true, description: '' }, 'New text'],
  ])('after an edit, %s shows its new title and text', async (_case, fields, text) => {
    node();
    vi.spyOn(client, 'play').mockResolvedValue({ text: 'Old text' });
    const held = record({ title: 'Old title', description: 'Old text', ...fields });
    showRoute({ name: 'seed', id: 's1', seed: held });
    await vi.waitFor(() => expect(centre().querySelector('.text')?.textContent).toBe('Old text'));
    held.title = 'New title';
    if (held.exclusive) state.playCache.get('s1')!.links.text = 'New text';
    else held.description = 'New text';
    seedChanged(held);
    expect([centre().querySelector('h1.title')?.textContent, centre().querySelector('.text')?.textContent]).toEqual(['New title', text]);
  });

  it('counts a reply in its stats line and on every other view of the seed', async () => {
    node();
    vi.spyOn(client, 'comment').mockResolvedValue({ comment: { owner: 'ann', text: 'Nice', created_at: 0 }, comment_count: 1 });
    const held = record();
    const heard = vi.fn();
    const stop = onSeedChange('s1', heard);
    showRoute({ name: 'seed', id: 's1', seed: held });
    await vi.waitFor(() => expect(held.views).toBe(9));
    heard.mockClear();
    const area = centre().querySelector<HTMLTextAreaElement>('.reply-row textarea')!;
    area.value = 'Nice';
    area.dispatchEvent(new Event('input'));
    centre().querySelector<HTMLButtonElement>('.reply-row button')!.click();
    await vi.waitFor(() => expect(centre().querySelector('.seed-stats')?.textContent).toContain('1 comments'));
    expect(heard).toHaveBeenCalledTimes(1);
    stop();
  });

  it('logged out, drops what the node says about "the viewer" instead of merging it', async () => {
    state.clear();
    node();
    const held = record({ following: true });
    showRoute({ name: 'seed', id: 's1', seed: held });
    await vi.waitFor(() => expect(held.views).toBe(9));
    expect(held.following).toBe(true);
  });

  it.each<[string, Seed | undefined, string]>([
    ['without a record in hand, says it is not on this node', undefined, NOT_ON_NODE],
    ['with one, keeps showing it', record({ title: 'Kept' }), 'Kept'],
  ])('when the node has no such seed, %s', async (_case, held, text) => {
    node(404);
    showRoute({ name: 'seed', id: 's1', seed: held });
    await vi.waitFor(() => expect(centre().textContent).toContain(text));
  });
});

describe('the seed page\'s menu', () => {
  it('does not go back from the view the user moved on to while a report was being sent', async () => {
    node();
    let accept: () => void = () => {};
    vi.spyOn(client, 'report').mockReturnValue(new Promise<void>((resolve) => (accept = resolve)));
    showRoute({ name: 'seed', id: 's1', seed: record() });
    centre().querySelector<HTMLElement>('.more')!.click();
    await vi.waitFor(() => document.querySelector<HTMLElement>('.sheet button')!.click());
    await vi.waitFor(() => expect(document.querySelector('.sheet h3')?.textContent).toBe('Why are you reporting this post?'));
    document.querySelector<HTMLElement>('.sheet button')!.click();
    await vi.waitFor(() => expect(client.report).toHaveBeenCalled());
    const back = vi.spyOn(window.history, 'back');
    vi.spyOn(client, 'seed').mockReturnValue(new Promise(() => {}));
    navigate({ name: 'seed', id: 's2', seed: record({ id: 's2' }) });
    accept();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(back).not.toHaveBeenCalled();
  });
});
