// @vitest-environment happy-dom
// The seed page's media: an exclusive seed's file comes from its play links, only a seed the viewer
// could open counts as a view (not a locked page, not a teaser), a video's load goes before the page's
// other requests, and players go with their rendering.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeError } from '../../../../page/node/errors';
import type { Seed } from '../../../../page/node/types';
import { mountShell } from '../../../../page/shell/frame';
import { showRoute } from '../../../../page/shell/navigation';
import { app } from '../../../../page/state/app';
import { pauseOthers, playerCount } from '../../../../page/ui/players';
import '../../../../page/views/seed/index';

const loaded: string[] = [];
vi.mock('../../../../page/viewer/loader', async (actual) => ({
  ...(await actual<typeof import('../../../../page/viewer/loader')>()),
  loadViewer: async () => ({
    ModelView: class {
      canvas = document.createElement('canvas');
      async load(url: string) {
        loaded.push(url);
      }
      resetView() {}
      dispose() {}
    },
  }),
}));

const { client, state } = app();
const flush = async () => {
  for (let n = 0; n < 5; n += 1) await new Promise<void>((resolve) => setTimeout(resolve, 0));
};
let unmount: () => void = () => {};
let next = 0;

/** Every observed element is at once fully on screen. */
class SeenObserver {
  constructor(private readonly report: (entries: Partial<IntersectionObserverEntry>[]) => void) {}
  observe() { this.report([{ isIntersecting: true, intersectionRatio: 1 }]); }
  unobserve() {}
  disconnect() {}
}

const exclusive = (fields: Partial<Seed>): Seed =>
  ({ id: `x${++next}`, owner: 'bob', title: 'Members only', exclusive: true, likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields });
const centre = () => document.querySelector('.centre')!;

beforeEach(async () => {
  client.baseUrl = 'http://127.0.0.1:8100';
  loaded.length = 0;
  vi.stubGlobal('IntersectionObserver', SeenObserver);
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
  vi.spyOn(client, 'seed').mockReturnValue(new Promise(() => {}));
  vi.spyOn(client, 'comments').mockResolvedValue([]);
  const root = document.createElement('div');
  document.body.appendChild(root);
  unmount = mountShell(root);
  await state.begin('ann', 'token-a', false);
});

afterEach(() => {
  unmount();
  state.clear();
  document.body.replaceChildren();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('an exclusive seed the viewer may open', () => {
  it('takes its image, audio and model from the play links', async () => {
    state.verified = true;
    vi.spyOn(client, 'play').mockImplementation(async (id) => ({ full: `/media/${id}.bin`, stream: `/stream/${id}.mp3` }));
    const image = exclusive({ content_type: 'image/png', thumb: '/thumbs/i.jpg' });
    showRoute({ name: 'seed', id: image.id, seed: image });
    await flush();
    expect(centre().querySelector('.media img')?.getAttribute('src')).toBe(`http://127.0.0.1:8100/media/${image.id}.bin`);

    const audio = exclusive({ content_type: 'audio/mpeg' });
    showRoute({ name: 'seed', id: audio.id, seed: audio });
    await flush();
    expect(centre().querySelector('audio')?.getAttribute('src')).toBe(`http://127.0.0.1:8100/stream/${audio.id}.mp3`);

    const model = exclusive({ content_type: 'model/gltf-binary' });
    showRoute({ name: 'seed', id: model.id, seed: model });
    await flush();
    expect(loaded).toEqual([`http://127.0.0.1:8100/media/${model.id}.bin`]);
  });
});

describe('a locked exclusive model', () => {
  it('shows its thumbnail with no orbit hint and loads nothing', async () => {
    state.clear();
    const model = exclusive({ content_type: 'model/gltf-binary', thumb: '/thumbs/m.jpg' });
    showRoute({ name: 'seed', id: model.id, seed: model });
    await flush();
    expect(centre().querySelector('.media.model img')?.getAttribute('src')).toBe('http://127.0.0.1:8100/thumbs/m.jpg');
    expect([centre().querySelector('.hint')?.textContent, loaded]).toEqual(['', []]);
  });
});

describe('what counts as a view', () => {
  it.each<[string, boolean, Partial<Seed>, () => void]>([
    ['a text the unverified user cannot read', false, { content_type: 'text/plain' }, () => { state.verified = false; state.phoneRequired = true; }],
    ['a locked image showing its thumbnail', false, { content_type: 'image/png', thumb: '/thumbs/i.jpg' }, () => { state.verified = false; state.phoneRequired = true; }],
    ['a text whose play links the node refuses', false, { content_type: 'text/plain' }, () => { state.verified = true; }],
    ['a text the verified user reads', true, { content_type: 'text/plain' }, () => { state.verified = true; }],
  ])('%s: reported: %s', async (name, reported, fields, setUp) => {
    setUp();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const refused = name.includes('refuses');
    vi.spyOn(client, 'play').mockImplementation(async () => {
      if (refused) throw new NodeError(403, 'Verify your phone first.');
      return { text: 'The whole post.' };
    });
    const played = vi.spyOn(client, 'played').mockResolvedValue({ credited: true, amount: 0.05 });
    const seed = exclusive(fields);
    showRoute({ name: 'seed', id: seed.id, seed });
    await vi.advanceTimersByTimeAsync(2500);
    expect(played.mock.calls.length).toBe(reported ? 1 : 0);
  });

  it('a teaser played to the end is not a view of the seed', async () => {
    state.verified = false;
    state.phoneRequired = true;
    const played = vi.spyOn(client, 'played').mockResolvedValue({});
    const seed = exclusive({ content_type: 'video/mp4', teaser: '/teasers/t.mp4' });
    showRoute({ name: 'seed', id: seed.id, seed });
    await flush();
    const video = centre().querySelector('video')!;
    expect(video.getAttribute('src')).toBe('http://127.0.0.1:8100/teasers/t.mp4');
    Object.defineProperty(video, 'currentTime', { value: 5 });
    video.dispatchEvent(new Event('timeupdate'));
    await flush();
    expect(played).not.toHaveBeenCalled();
  });
});

describe('a video seed in hand', () => {
  it.each<[string, (video: HTMLVideoElement) => Promise<unknown>]>([
    ['its first frame', async (video) => {
      Object.defineProperty(video, 'currentTime', { value: 0.04 });
      video.dispatchEvent(new Event('timeupdate'));
    }],
    ['a second without one', () => vi.advanceTimersByTimeAsync(1)],
  ])('asks for its comments and the node\'s copy only after %s', async (_, start) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const counts = { likes: 0, views: 0, comments: 2, qav_earned: 0 };
    const seed: Seed = { id: `v${++next}`, owner: 'bob', content_type: 'video/mp4', full: '/media/v.mp4', ...counts };
    showRoute({ name: 'seed', id: seed.id, seed });
    await vi.advanceTimersByTimeAsync(999);
    const asked = () => [vi.mocked(client.comments).mock.calls.length, vi.mocked(client.seed).mock.calls.length];
    expect(asked()).toEqual([0, 0]);
    await start(centre().querySelector('video')!);
    await vi.advanceTimersByTimeAsync(0);
    expect(asked()).toEqual([1, 1]);
  });
});

describe('players of the seed page', () => {
  it('a rendering replaced after the play links were refused releases its player', async () => {
    state.verified = true;
    vi.spyOn(client, 'play').mockRejectedValue(new NodeError(403, 'Verify your phone first.'));
    pauseOthers(); // drops the players earlier tests left behind
    const before = playerCount();
    const seed = exclusive({ content_type: 'video/mp4', teaser: '/teasers/t.mp4' });
    showRoute({ name: 'seed', id: seed.id, seed });
    await flush();
    expect(centre().querySelectorAll('video').length).toBe(1);
    expect(playerCount()).toBe(before + 1);
  });

  it('a video starts under a play button, and one left before its first frame is released and left alone', async () => {
    pauseOthers();
    const before = playerCount();
    const counts = { likes: 0, views: 0, comments: 0, qav_earned: 0 };
    const seed: Seed = { id: `v${++next}`, owner: 'bob', title: 'Clip', content_type: 'video/mp4', full: '/media/v.mp4', thumb: '/thumbs/v.jpg', ...counts };
    showRoute({ name: 'seed', id: seed.id, seed });
    await flush();
    const video = centre().querySelector('video')!;
    expect([video.controls, video.poster, centre().querySelector<HTMLButtonElement>('.media button.overlay')?.title])
      .toEqual([false, 'http://127.0.0.1:8100/thumbs/v.jpg', '▶ Play video']);

    const text: Seed = { id: `t${++next}`, owner: 'bob', description: 'Words.', content_type: 'text/plain', ...counts };
    showRoute({ name: 'seed', id: text.id, seed: text });
    Object.defineProperty(video, 'currentTime', { value: 1 });
    video.dispatchEvent(new Event('timeupdate'));
    await flush();
    expect([playerCount(), video.controls, video.hasAttribute('src')]).toEqual([before, false, false]);
  });
});
