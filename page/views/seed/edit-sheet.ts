// Editing a seed's title, text and tags. Only what changed is sent; the earlier versions stay
// readable for everyone (edit-history.ts).
import { errorText } from '../../node/errors';
import { firstLine, mediaKind } from '../../node/seed';
import type { Seed, SeedEditFields } from '../../node/types';
import { app } from '../../state/app';
import { el } from '../../ui/dom';
import { openSheet } from '../../ui/sheet';
import { showToast } from '../../ui/toast';
import { seedChanged } from '../../social';

interface Typed {
  title: string;
  text: string;
  tags: string;
  /** Whether the user typed in the title field. */
  titleTouched: boolean;
}

/** Tags as the node takes them: split at commas, trimmed, empty ones dropped, joined by ",". */
export function normalTags(text: string): string {
  return text.split(',').map((tag) => tag.trim()).filter(Boolean).join(',');
}

/** What an edit sends: only the members that differ from the seed. */
export function editChanges(seed: Seed, typed: Typed): SeedEditFields {
  const isText = mediaKind(seed) === 'text';
  const startText = seed.description ?? '';
  const oldTitle = seed.title ?? '';
  const titleDerived = isText && oldTitle === firstLine(startText);
  const text = isText ? typed.text.trim() : typed.text.trimEnd();
  let title = typed.title.trim();
  if (isText && (title === '' || (titleDerived && !typed.titleTouched))) title = firstLine(text);
  else if (!isText && title === '') title = oldTitle;
  const tags = normalTags(typed.tags);
  const changes: SeedEditFields = {};
  if (title !== oldTitle) changes.title = title;
  if (text !== startText) changes.description = text;
  if (tags !== (seed.tags ?? []).join(',')) changes.tags = tags;
  return changes;
}

function applyEdit(seed: Seed, answer: { title?: string; description?: string; tags?: string[]; edited_at?: Seed['edited_at'] }): void {
  seed.title = answer.title;
  seed.tags = answer.tags;
  seed.edited_at = answer.edited_at;
  // An exclusive seed's text is withheld from the record; it stays withheld.
  if (!(seed.exclusive && !seed.description)) seed.description = answer.description;
  const cached = app().state.playCache.get(seed.id);
  if (cached && typeof cached.links.text === 'string') cached.links.text = answer.description ?? '';
  seedChanged(seed);
}

export function openEditSheet(seed: Seed): Promise<void> {
  const isText = mediaKind(seed) === 'text';
  let titleTouched = false;
  const titleField = el('input', {
    maxLength: 300,
    value: seed.title ?? '',
    placeholder: isText ? 'Title (the first line if empty)' : 'Title',
    oninput: () => {
      titleTouched = true;
    },
  });
  const textArea = el('textarea', {
    maxLength: 20_000,
    rows: isText ? 8 : 4,
    placeholder: isText ? "What's happening?" : 'Description (optional)',
  });
  textArea.value = seed.description ?? '';
  const tagsField = el('input', { value: (seed.tags ?? []).join(', '), placeholder: 'comma-separated, e.g. music, 3d' });
  const error = el('div.small.danger');
  const save = el('button.btn.block', { type: 'button' }, 'Save');
  const textPart = [el('label', isText ? 'Text' : 'Description'), textArea];
  const titlePart = [el('label', 'Title'), titleField];
  return openSheet((close) => {
    save.addEventListener('click', async () => {
      const changes = editChanges(seed, { title: titleField.value, text: textArea.value, tags: tagsField.value, titleTouched });
      if (Object.keys(changes).length === 0) {
        error.textContent = 'Nothing changed yet.';
        return;
      }
      save.disabled = true;
      save.textContent = 'Saving…';
      try {
        applyEdit(seed, await app().client.edit(seed.id, changes));
        close();
        showToast('Post updated.');
      } catch (failure) {
        error.textContent = errorText(failure) || "Couldn't save the edit.";
        save.disabled = false;
        save.textContent = 'Save';
      }
    });
    return [
      el('h3', 'Edit post'),
      el('p.small.muted', isText
        ? 'Fix a typo or change the text. Everyone can see the earlier versions.'
        : "Change the title, description or tags. The file can't be changed. Everyone can see the earlier versions."),
      isText ? [textPart, titlePart] : [titlePart, textPart],
      el('label', 'Tags'),
      tagsField,
      error,
      el('div.btns', save, el('button.btn.secondary.block', { type: 'button', onclick: () => close() }, 'Cancel')),
    ];
  }).then(() => undefined);
}
