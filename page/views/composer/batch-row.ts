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
  readonly progress = el('div.progress.stepped', { hidden: true }, this.bar);
  readonly element: HTMLElement;

  constructor(file: PickedFile, verdict: VideoCheck) {
    this.file = file;
    this.title.value = batchTitle(file.name);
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

  show(text: string, tone: Tone = 'muted', ...after: Node[]): void {
    this.status.className = `small status ${tone}`;
    fill(this.status, text, after);
  }

  bytes(sent: number, total: number): void {
    this.bar.style.width = `${total > 0 ? (sent / total) * 100 : 0}%`;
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
