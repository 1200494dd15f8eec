// A tiny element builder: el('button.btn.secondary', {onclick}, 'Save') makes a typed
// HTMLButtonElement with two classes, a click listener and a text.

/** What may stand as a child: nodes, texts and numbers; null, undefined and false are skipped. */
export type Child = Node | string | number | null | undefined | false | readonly Child[];
export type Attrs = Record<string, unknown>;

type TagOf<S extends string> = S extends `${infer T}.${string}`
  ? TagOf<T>
  : S extends `${infer T}#${string}`
    ? TagOf<T>
    : S;
type ElementOf<S extends string> = TagOf<S> extends ''
  ? HTMLDivElement
  : TagOf<S> extends keyof HTMLElementTagNameMap
    ? HTMLElementTagNameMap[TagOf<S>]
    : HTMLElement;

function isPlainRecord(value: unknown): value is Attrs {
  if (typeof value !== 'object' || value === null) return false;
  const proto = Object.getPrototypeOf(value) as unknown;
  return proto === Object.prototype || proto === null;
}

/** Appends children in order: lists flattened, nodes as they are, other values as text. */
export function appendChildren(parent: Node, children: readonly Child[]): void {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) appendChildren(parent, child as readonly Child[]);
    else if (typeof child === 'object') parent.appendChild(child as Node);
    else parent.appendChild(document.createTextNode(String(child)));
  }
}

function applyAttribute(element: HTMLElement, key: string, value: unknown): void {
  if (value === null || value === undefined || value === false) return;
  if (key === 'class') element.className = [element.className, String(value)].filter(Boolean).join(' ');
  else if (key === 'style') element.style.cssText = String(value);
  else if (key === 'dataset' && typeof value === 'object') Object.assign(element.dataset, value);
  else if (key.startsWith('on') && typeof value === 'function') element.addEventListener(key.slice(2), value as EventListener);
  else if (key in element && typeof value !== 'string') (element as unknown as Record<string, unknown>)[key] = value;
  else if (value === true) element.setAttribute(key, '');
  else element.setAttribute(key, String(value));
}

function build<S extends string>(spec: S): ElementOf<S> {
  const pieces = spec.split(/(?=[.#])/);
  const element = document.createElement(pieces[0] && !/^[.#]/.test(pieces[0]) ? pieces[0] : 'div');
  for (const piece of pieces) {
    if (piece.startsWith('.') && piece.length > 1) element.classList.add(piece.slice(1));
    else if (piece.startsWith('#') && piece.length > 1) element.id = piece.slice(1);
  }
  return element as ElementOf<S>;
}

/** Builds an element from "tag.class#id", optional attributes and any number of children. */
export function el<S extends string>(spec: S, attrs?: Attrs | Child, ...children: Child[]): ElementOf<S> {
  const element = build(spec);
  if (isPlainRecord(attrs)) {
    for (const [key, value] of Object.entries(attrs)) applyAttribute(element, key, value);
  } else if (attrs !== null && attrs !== false && attrs !== 0 && attrs !== '' && attrs !== undefined) {
    children.unshift(attrs as Child);
  }
  appendChildren(element, children);
  return element;
}

/**
 * Replaces every child of the element. A field the user is typing in that is among the new
 * children keeps the focus and its caret: taking it out of the page for a moment would blur it, and
 * the next keystrokes of a redraw's user would go nowhere.
 */
export function fill(element: Element, ...children: Child[]): void {
  const focused = document.activeElement;
  const kept = focused instanceof HTMLElement && focused !== element && element.contains(focused) ? focused : null;
  const caret = kept ? caretOf(kept) : null;
  element.replaceChildren();
  appendChildren(element, children);
  if (!kept?.isConnected || document.activeElement === kept) return;
  kept.focus({ preventScroll: true });
  if (caret) caret();
}

// What puts a text field's selection back as it was; null for elements without one.
function caretOf(field: HTMLElement): (() => void) | null {
  if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return null;
  const { selectionStart: start, selectionEnd: end, selectionDirection: direction } = field;
  if (start === null || end === null) return null;
  return () => field.setSelectionRange(start, end, direction ?? undefined);
}
