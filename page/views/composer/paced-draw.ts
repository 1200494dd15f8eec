// Progress comes far more often than anyone can read it (every 256 KiB). A few draws a second are
// plenty for a bar and a byte count, and every draw is a frame the compositor has to render, which
// in software costs the upload itself CPU: draws are paced, each in an animation frame, with the
// latest state. A draw asked for always comes, so the last state asked for is the one left shown.

/** The least time between two paced draws. */
export const DRAW_INTERVAL_MS = 250;

export interface PacedDraw {
  /** Draws in the next frame at least DRAW_INTERVAL_MS after the last draw, once however often asked. */
  request(): void;
  cancel(): void;
}

export function pacedDraw(draw: () => void, interval = DRAW_INTERVAL_MS): PacedDraw {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame = 0;
  let last = -Infinity;
  const run = () => {
    frame = 0;
    last = performance.now();
    draw();
  };
  const cancel = () => {
    clearTimeout(timer);
    timer = undefined;
    cancelAnimationFrame(frame);
    frame = 0;
  };
  return {
    request() {
      if (timer !== undefined || frame) return;
      const wait = last + interval - performance.now();
      if (wait <= 0) {
        frame = requestAnimationFrame(run);
        return;
      }
      timer = setTimeout(() => {
        timer = undefined;
        frame = requestAnimationFrame(run);
      }, wait);
    },
    cancel,
  };
}
