// Progress comes far more often than the screen can show it (every 256 KiB): drawing waits for the
// next animation frame and draws the latest state once.

export interface FrameDraw {
  /** Draws in the next frame, once however often it is asked for before. */
  request(): void;
  cancel(): void;
}

export function perFrame(draw: () => void): FrameDraw {
  let frame = 0;
  return {
    request() {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        draw();
      });
    },
    cancel() {
      cancelAnimationFrame(frame);
      frame = 0;
    },
  };
}
