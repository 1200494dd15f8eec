// The right rail's side panel (search, coins, trending, top earners) belongs to the feed views; the
// shell only gives it the rail and asks for it to be redrawn. Until a panel is registered the rail
// stays empty.

type PanelRenderer = (rail: HTMLElement) => Promise<void> | void;

let panel: PanelRenderer | null = null;
let rail: HTMLElement | null = null;

/** The feed views hand the shell their panel renderer when they load. */
export function registerSidePanel(renderer: PanelRenderer): void {
  panel = renderer;
}

/** The frame names the rail the panel goes into (null when the frame goes away). */
export function setSidePanelRail(element: HTMLElement | null): void {
  rail = element;
}

/** Rebuilds the right rail; never fails (a panel that cannot load leaves the rail as it was). */
export async function renderSidePanel(): Promise<void> {
  if (!panel || !rail) return;
  try {
    await panel(rail);
  } catch (error) {
    console.error('the side panel failed', error);
  }
}
