// @vitest-environment happy-dom
// A video's built-in controls come only once its first frame is on screen; until then a play
// button over the poster starts it, and a video whose view went away is left alone.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { controlsAfterFirstFrame } from '../../../page/ui/first-frame';

function videoInBox() {
  const box = document.createElement('div');
  const video = document.createElement('video');
  box.append(video);
  document.body.append(box);
  const button = () => box.querySelector<HTMLButtonElement>('button.overlay');
  return { box, video, button };
}

/** Moves the video's time on and lets the deferred work run. */
async function advance(video: HTMLVideoElement, seconds: number): Promise<void> {
  Object.defineProperty(video, 'currentTime', { value: seconds, configurable: true });
  video.dispatchEvent(new Event('timeupdate'));
  await new Promise<void>((resolve) => setTimeout(resolve, 0));
}

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('controls after the first frame', () => {
  it('plays from the button, which hides while playing, and gives way to the controls at the first frame', async () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue();
    const { video, button } = videoInBox();
    controlsAfterFirstFrame(video, video.parentElement!);
    expect([video.controls, button()?.title]).toEqual([false, '▶ Play video']);

    button()!.click();
    expect(play).toHaveBeenCalledTimes(1);
    video.dispatchEvent(new Event('play'));
    expect(button()!.classList.contains('hidden')).toBe(true);
    // Paused by another player before it showed anything: the way to start it again comes back.
    video.dispatchEvent(new Event('pause'));
    expect(button()!.classList.contains('hidden')).toBe(false);

    await advance(video, 0);
    expect(video.controls).toBe(false);
    await advance(video, 0.04);
    expect([video.controls, button()]).toEqual([true, null]);
  });

  it('gives a video that cannot be played its controls at once', () => {
    const { video, button } = videoInBox();
    controlsAfterFirstFrame(video, video.parentElement!);
    video.dispatchEvent(new Event('error'));
    expect([video.controls, button()]).toEqual([true, null]);
  });

  it('uses the frame callback where there is one, and cancels it when stopped', async () => {
    const withFrames = () => {
      const { video } = videoInBox();
      const frame: { callback?: () => void; cancelled?: number } = {};
      Object.assign(video, {
        requestVideoFrameCallback: (callback: () => void) => ((frame.callback = callback), 7),
        cancelVideoFrameCallback: (handle: number) => (frame.cancelled = handle),
      });
      return { video, frame, stop: controlsAfterFirstFrame(video, video.parentElement!) };
    };
    const shown = withFrames();
    await advance(shown.video, 1);
    expect(shown.video.controls).toBe(false);
    shown.frame.callback!();
    await advance(shown.video, 1);
    expect(shown.video.controls).toBe(true);

    const left = withFrames();
    left.stop();
    expect(left.frame.cancelled).toBe(7);
  });

  it('leaves a video alone once stopped, even between its first frame and its controls', async () => {
    const { video } = videoInBox();
    const stop = controlsAfterFirstFrame(video, video.parentElement!);
    Object.defineProperty(video, 'currentTime', { value: 1, configurable: true });
    video.dispatchEvent(new Event('timeupdate'));
    stop();
    await advance(video, 2);
    video.dispatchEvent(new Event('error'));
    expect(video.controls).toBe(false);
  });
});
