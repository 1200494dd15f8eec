// The composer's exclusivity box: the check box, its note, where to share the teaser and how long
// the public preview is.
import { SHARE_TARGETS, type ShareTargetId } from '../../social';
import { el } from '../../ui/dom';
import { PREVIEW_LENGTHS } from './rules';

export type ExclusiveKind = 'text' | 'video' | 'download' | 'none';

export interface ExclusiveChoice {
  exclusive: boolean;
  targets: ShareTargetId[];
  teaserSeconds: number;
}

export interface ExclusiveBox {
  element: HTMLElement;
  read(): ExclusiveChoice;
  /** Follows the attachment and the busy flag. */
  update(kind: ExclusiveKind, busy: boolean): void;
  clear(): void;
}

function noteFor(kind: ExclusiveKind, ticked: boolean, seconds: number): string {
  if (kind === 'none') return 'Only videos, text posts and downloads (.zip) can be exclusive.';
  if (!ticked) return 'Only real QAV accounts see all of it; the rest of the world gets a preview to share.';
  if (kind === 'video') return `A ${seconds}-second preview is public (share it). Only real QAV accounts can watch the full clip.`;
  if (kind === 'download') return 'Everyone sees the title. Only real QAV accounts can download it.';
  return 'Everyone sees the title. Only real QAV accounts can read the post.';
}

export function exclusiveBox(initial: ExclusiveChoice, changed: () => void): ExclusiveBox {
  let kind: ExclusiveKind = 'text';
  const check = el('input', { type: 'checkbox', checked: initial.exclusive });
  const note = el('div.small.muted.exclusive-note');
  const targets = SHARE_TARGETS.map((target) => ({
    id: target.id,
    box: el('input', { type: 'checkbox', checked: initial.targets.includes(target.id) }),
    label: target.label,
  }));
  const all = el('input', { type: 'checkbox' });
  const radios = PREVIEW_LENGTHS.map((seconds) =>
    el('input', { type: 'radio', name: 'preview-length', value: String(seconds), checked: seconds === initial.teaserSeconds }));
  const lengths = el('div.preview-lengths', el('div.small', 'Preview length'),
    el('div.row', radios.map((radio) => el('label', radio, ` ${radio.value} s`))));
  const shareBlock = el('div.share-to', el('div.small', 'Share to'),
    el('div.row', targets.map((target) => el('label', target.box, ` ${target.label}`)), el('label', all, ' All')),
    lengths);
  const read = (): ExclusiveChoice => ({
    exclusive: check.checked,
    targets: targets.filter((target) => target.box.checked).map((target) => target.id),
    teaserSeconds: Number(radios.find((radio) => radio.checked)?.value ?? 5),
  });
  const redraw = () => {
    const allowed = kind !== 'none';
    all.checked = targets.every((target) => target.box.checked);
    shareBlock.hidden = !(check.checked && allowed);
    lengths.hidden = kind !== 'video';
    note.textContent = noteFor(kind, check.checked, read().teaserSeconds);
  };
  const onChange = () => {
    redraw();
    changed();
  };
  all.onchange = () => {
    for (const target of targets) target.box.checked = all.checked;
    onChange();
  };
  for (const input of [check, ...targets.map((target) => target.box), ...radios]) input.onchange = onChange;
  const element = el('div.box.exclusive',
    el('label.gold', check, el('b', ' Exclusive to QAV Network')), note, shareBlock);
  return {
    element,
    read,
    update(next, busy) {
      kind = next;
      if (kind === 'none') check.checked = false;
      check.disabled = kind === 'none' || busy;
      for (const radio of radios) radio.disabled = busy;
      redraw();
    },
    clear() {
      check.checked = false;
      redraw();
    },
  };
}
