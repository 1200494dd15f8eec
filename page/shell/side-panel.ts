// The right rail's side panel (search, coins, trending, top earners) belongs to the feed views; the
// shell only asks for it to be redrawn. Until a panel is registered the rail stays empty.

type PanelRenderer = () => Promise<void> | void;

let panel: PanelRenderer | null = null;

/** The feed views hand the shell their panel renderer when they load. */
export function registerSidePanel(renderer: PanelRenderer): void {
  panel = renderer;
}

/** Rebuilds the right rail; never fails (a panel that cannot load leaves the rail as it was). */
export async function renderSidePanel(): Promise<void> {
  try {
    await panel?.();
  } catch (error) {
    console.error('the side panel failed', error);
  }
}
