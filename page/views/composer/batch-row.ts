// One video of the batch list: its include box, title, progress bar and status line.
import type { PickedFile } from '../../native/files';
import type { Seed } from '../../node/types';
import { navigate } from '../../shell/navigation';
import { el, fill } from '../../ui/dom';
import { formatBytes } from '../../ui/format';
import { batchTitle, type VideoCheck } from './rules';

export type RowState = 'waiting' | 'uploading' | 'posted' | 'skipped' | 'failed' | 'cancelled';
export type Tone = 'muted' | 'danger' | 'success';

export class BatchRow {
  file: PickedFile;
  state: RowState = 'waiting';
  result: Seed | null = null;
  readonly include = el('input', { type: 'checkbox', checked: true });
  readonly title = el('input', { type: 'text', maxLength: 300, placeholder: 'Title' });
  readonly status = el('div.small.status');
  readonly bar = el('div');
  readonly progress = el('div.progress.stepped.batch-bar', this.bar);
  readonly element: HTMLElement;
  /**
   * While a run goes on, asks for the row to be painted with the run's next paced draw: a row's
   * every change drawn at once would have the window rendered many times a second, which in
   * software rendering takes the CPU the upload needs. Without a painter changes show at once.
   */
  painter: (() => void) | null = null;
  private readonly wanted = { text: '', tone: 'muted' as Tone, after: [] as Node[], barShown: false, width: '0%' };
  private dirty = false;

  constructor(file: PickedFile, verdict: VideoCheck) {
    this.file = file;
    this.title.value = batchTitle(file.name);
    // The row's file name is what tells one row's box and title from the next.
    this.include.setAttribute('aria-label', `Post ${file.name}`);
    this.title.setAttribute('aria-label', `Title for ${file.name}`);
    this.element = el('div.batch-row', this.include,
      el('div.grow.stack', this.title, el('div.small.muted', file.name), this.progress, this.status));
    if (!verdict.ok) {
      this.skip(verdict.note);
    } else {
      const cloud = file.online_only ? " · ☁ in OneDrive: downloads when it's posted" : '';
      this.show(`${verdict.note || formatBytes(file.size)}${cloud}`, 'muted');
    }
  }

  /** To be posted by the next run: ticked, and neither posted nor skipped. */
  get toPost(): boolean {
    return this.include.checked && this.state !== 'posted' && this.state !== 'skipped';
  }

  /** Left out of every run, with the verdict that says why. */
  skip(note: string): void {
    this.include.checked = false;
    this.state = 'skipped';
    this.show(note, 'danger');
  }

  /** The status line's text as last asked for, drawn or not yet. */
  get statusText(): string {
    return this.wanted.text;
  }

  show(text: string, tone: Tone = 'muted', ...after: Node[]): void {
    Object.assign(this.wanted, { text, tone, after });
    this.changed();
  }

  /**
   * Shows or hides the row's bar. The bar keeps its place when hidden: a list whose height changed
   * for every row would bring the page's scroll bar up again and again, and each of its fades has the
   * whole window drawn again many times a second.
   */
  barShown(shown: boolean): void {
    this.wanted.barShown = shown;
    this.changed();
  }

  bytes(sent: number, total: number): void {
    this.wanted.width = `${total > 0 ? (sent / total) * 100 : 0}%`;
    this.changed();
  }

  /** Puts what was asked for on the screen, if anything changed since the last time. */
  paint(): void {
    if (!this.dirty) return;
    this.dirty = false;
    const { text, tone, after, barShown, width } = this.wanted;
    this.status.className = `small status ${tone}`;
    fill(this.status, text, after);
    this.progress.classList.toggle('shown', barShown);
    this.bar.style.width = width;
  }

  private changed(): void {
    this.dirty = true;
    if (this.painter) this.painter();
    else this.paint();
  }

  posted(seed: Seed): void {
    this.state = 'posted';
    this.result = seed;
    const view = el('button.linkbtn.small', { type: 'button', onclick: () => navigate({ name: 'seed', id: seed.id, seed }) }, 'View');
    this.show(seed.exclusive ? 'Posted · exclusive' : 'Posted', 'success', document.createTextNode(' · '), view);
  }

  /** Follows the run: nothing to change while busy or once the row is done with. */
  lock(busy: boolean): void {
    const done = this.state === 'posted' || this.state === 'skipped';
    this.include.disabled = this.title.disabled = busy || done;
  }
}
