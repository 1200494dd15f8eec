// An action that must not run twice at once (each run makes something on the node), offered by a
// button that a re-render may draw again while it runs: every copy drawn meanwhile is disabled
// too, until the run ends.

export class OneRun {
  private running: Promise<void> | null = null;

  /** Makes a click on `button` start the action, unless a run is under way. */
  offer(button: HTMLButtonElement, action: () => Promise<void>): HTMLButtonElement {
    button.addEventListener('click', () => {
      if (this.running) return;
      this.running = action().catch(() => {}).finally(() => {
        this.running = null;
      });
      this.hold(button);
    });
    this.hold(button);
    return button;
  }

  private hold(button: HTMLButtonElement): void {
    if (!this.running) return;
    button.disabled = true;
    void this.running.then(() => {
      button.disabled = false;
    });
  }
}
