// What makes a sheet a modal dialog: it is one to assistive technology (labelled by its heading),
// the focus moves into it and stays there while it is the top one (Tab cycles), and when it closes
// the focus goes back to what had it before. A control marked `autofocus` gets the first focus.

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"])';
const FIRST_FOCUS = 'input, textarea, select, button';

/** The open dialogs, the top one last, and what had the focus before the first of them opened. */
const open: HTMLElement[] = [];
let base: HTMLElement | null = null;
let headings = 0;

function focusables(dialog: HTMLElement): HTMLElement[] {
  return [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (item) => !item.matches(':disabled') && !item.closest('.hidden, [hidden]') && item.tabIndex >= 0,
  );
}

function label(dialog: HTMLElement): void {
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-modal', 'true');
  const heading = dialog.querySelector<HTMLElement>('h1, h2, h3');
  if (!heading) return;
  headings += 1;
  heading.id ||= `sheet-title-${headings}`;
  dialog.setAttribute('aria-labelledby', heading.id);
}

function onTab(dialog: HTMLElement, event: KeyboardEvent): void {
  if (event.key !== 'Tab' || open.at(-1) !== dialog) return;
  const items = focusables(dialog);
  const first = items[0];
  const last = items.at(-1);
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const active = document.activeElement;
  const outside = !(active instanceof Node) || !dialog.contains(active);
  if (event.shiftKey && (active === first || outside)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || outside)) {
    event.preventDefault();
    first.focus();
  }
}

/** Makes the element a modal dialog; the function returned ends that and gives the focus back. */
export function holdFocus(dialog: HTMLElement): () => void {
  const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  if (!dialogOpen()) base = opener;
  label(dialog);
  dialog.tabIndex = -1;
  open.push(dialog);
  const keys = (event: KeyboardEvent) => onTab(dialog, event);
  // A click on the page behind, or a script, must not leave the focus outside the top dialog.
  const pull = (event: FocusEvent) => {
    if (open.at(-1) === dialog && event.target instanceof Node && !dialog.contains(event.target)) dialog.focus();
  };
  document.addEventListener('keydown', keys);
  document.addEventListener('focusin', pull);
  (dialog.querySelector<HTMLElement>('[autofocus]') ?? dialog.querySelector<HTMLElement>(FIRST_FOCUS) ?? dialog).focus();
  // Called while the dialog is still in the page. When several close at once (Escape closes them
  // all), the focus goes back to where it was before the first one opened.
  return () => {
    document.removeEventListener('keydown', keys);
    document.removeEventListener('focusin', pull);
    const hadFocus = dialog.contains(document.activeElement);
    open.splice(open.indexOf(dialog), 1);
    const top = open.at(-1);
    if (!top) [opener, base].find((item) => item?.isConnected && item !== document.body)?.focus();
    else if (hadFocus) (opener && top.contains(opener) ? opener : top).focus();
  };
}

/** Whether a modal dialog is open: the page's own shortcuts wait until it closes. */
export function dialogOpen(): boolean {
  // One taken out of the page without closing it is no longer open.
  for (const dialog of open.filter((item) => !item.isConnected)) open.splice(open.indexOf(dialog), 1);
  return open.length > 0;
}
