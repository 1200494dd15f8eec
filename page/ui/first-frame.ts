// A video's built-in controls, attached once its first frame is on screen. WebKit builds those
// controls in script the moment they are attached (a shadow tree and a controller), and while it
// does so the video has not even begun to load: a video that had them from the start showed its
// first frame two to three times later than the same video without them.
import { el } from './dom';

type FrameCallbacks = HTMLVideoElement & {
  requestVideoFrameCallback?(callback: () => void): number;
  cancelVideoFrameCallback?(handle: number): void;
};

/**
 * Calls back once, when the video shows its first frame (where frame callbacks are missing: when
 * its time first moves past zero); returns what cancels the wait.
 */
export function onFirstFrame(video: HTMLVideoElement, callback: () => void): () => void {
  const frames = video as FrameCallbacks;
  if (frames.requestVideoFrameCallback && frames.cancelVideoFrameCallback) {
    const handle = frames.requestVideoFrameCallback(callback);
    return () => frames.cancelVideoFrameCallback!(handle);
  }
  const onTime = () => {
    if (video.currentTime <= 0) return;
    video.removeEventListener('timeupdate', onTime);
    callback();
  };
  video.addEventListener('timeupdate', onTime);
  return () => video.removeEventListener('timeupdate', onTime);
}

/**
 * Shows a play button over the video's poster until its first frame, then gives the video its
 * controls (at once when it cannot be played, so the user sees why). The button goes while the
 * video plays and comes back when it is paused before its first frame. Returns what stops all of
 * it: a video whose view went away is left as it is.
 */
export function controlsAfterFirstFrame(video: HTMLVideoElement, box: HTMLElement): () => void {
  const start = el('button.overlay', { type: 'button', title: '▶ Play video', onclick: () => void video.play().catch(() => {}) }, '▶');
  box.append(start);
  const hide = () => start.classList.add('hidden');
  const show = () => start.classList.remove('hidden');
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = () => {
    cancelFrame();
    clearTimeout(timer);
    video.removeEventListener('play', hide);
    video.removeEventListener('pause', show);
    video.removeEventListener('error', attach);
  };
  function attach(): void {
    stop();
    start.remove();
    video.controls = true;
  }
  // In a task of its own, so that the frame's rendering step is not held up by the controls.
  const cancelFrame = onFirstFrame(video, () => {
    timer = setTimeout(attach);
  });
  video.addEventListener('play', hide);
  video.addEventListener('pause', show);
  video.addEventListener('error', attach);
  return stop;
}

/**
 * Resolves once the video shows its first frame, fails, or `capMs` passed, whichever comes first;
 * at once when the signal aborts (the caller checks it), with nothing left waiting.
 */
export function videoStarted(video: HTMLVideoElement, signal: AbortSignal, capMs: number): Promise<void> {
  return new Promise((resolve) => {
    if (signal.aborted) return resolve();
    const done = () => {
      cancelFrame();
      clearTimeout(timer);
      video.removeEventListener('error', done);
      signal.removeEventListener('abort', done);
      resolve();
    };
    const cancelFrame = onFirstFrame(video, done);
    const timer = setTimeout(done, capMs);
    video.addEventListener('error', done);
    signal.addEventListener('abort', done);
  });
}
