// A small line at the window's edge while an upload runs and the user is elsewhere: how far it is
// and the time left, leading back to the view that runs it. The views that upload register what
// they run; the shell only draws it.
import { el } from '../ui/dom';
import { currentRoute, navigate } from './navigation';
import type { Route } from './routes';

export interface UploadShown {
  /** "Posting 42% · about 1 min 05 s left". */
  text: string;
  /** The view that shows the upload. */
  route: Route;
}

type UploadSource = () => UploadShown | null;

const sources: UploadSource[] = [];

export function registerUploadSource(source: UploadSource): void {
  sources.push(source);
}

/** The upload to show from the view shown now: none when that view is the upload's own. */
export function uploadToShow(): UploadShown | null {
  const here = currentRoute().name;
  for (const source of sources) {
    const shown = source();
    if (shown && shown.route.name !== here) return shown;
  }
  return null;
}

/** Installed once at load; checks every second (uploads report far more often than that). */
export function installUploadIndicator(parent: HTMLElement = document.body): () => void {
  let target: Route | null = null;
  const button = el('button.upload-indicator', {
    type: 'button', hidden: true, 'aria-live': 'polite',
    onclick: () => {
      if (target) navigate(target);
      // Gone at once from the view it led to, not at the next check.
      draw();
    },
  });
  parent.appendChild(button);
  const draw = () => {
    const shown = uploadToShow();
    target = shown?.route ?? null;
    button.hidden = !shown;
    if (shown && button.textContent !== shown.text) button.textContent = shown.text;
  };
  const timer = setInterval(draw, 1000);
  return () => {
    clearInterval(timer);
    button.remove();
  };
}
