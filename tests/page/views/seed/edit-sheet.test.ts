// @vitest-environment happy-dom
// The edit sheet sends only what changed; a text seed's title follows its first line while the
// user leaves it alone.
import { describe, expect, it, vi } from 'vitest';
import { loggedInAsAnn } from '../../logged-in';
import type { Seed } from '../../../../page/node/types';
import { app } from '../../../../page/state/app';
import { onSeedChange } from '../../../../page/social';
import { editChanges, openEditSheet } from '../../../../page/views/seed/edit-sheet';

const { client, state } = app();
const text = (fields: Partial<Seed> = {}): Seed => ({
  id: 't1', owner: 'ann', content_type: 'text', title: 'First line', description: 'First line\nmore',
  tags: ['a', 'b'], likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields,
});
const image = (fields: Partial<Seed> = {}) => text({ content_type: 'image/png', title: 'Dawn', description: '  Sky', ...fields });
const typed = (seed: Seed, changes: Partial<{ title: string; text: string; tags: string; titleTouched: boolean }>) =>
  editChanges(seed, { title: seed.title ?? '', text: seed.description ?? '', tags: (seed.tags ?? []).join(', '), titleTouched: false, ...changes });

loggedInAsAnn();

describe('what an edit sends', () => {
  it.each<[string, Seed, Parameters<typeof typed>[1], object]>([
    ['nothing for an untouched sheet', text(), {}, {}],
    ['a derived title following the new first line', text(), { text: 'New start\nmore' }, { title: 'New start', description: 'New start\nmore' }],
    ['a typed title kept', text(), { text: 'New start\nmore', title: 'Mine', titleTouched: true }, { title: 'Mine', description: 'New start\nmore' }],
    ['an emptied text title made from the text', text({ title: 'Other' }), { title: '  ' }, { title: 'First line' }],
    ['tags trimmed, empty entries dropped', text(), { tags: ' a ,, c ,' }, { tags: 'a,c' }],
    ['the same tags written differently: nothing', text(), { tags: 'a,b' }, {}],
    ['an emptied title of a file seed keeps the old one', image(), { title: '' }, {}],
    ['a file seed keeps leading blanks, drops trailing ones', image(), { text: '  Sky  \n' }, {}],
  ])('%s', (_case, seed, changes, sent) => {
    expect(typed(seed, changes)).toEqual(sent);
  });
});

describe('the edit sheet', () => {
  it('says "Nothing changed yet." without asking the node, then saves and tells every view', async () => {
    const edit = vi.spyOn(client, 'edit').mockResolvedValue({ title: 'Dawn', description: 'Sky at six', tags: ['a', 'b'], edited_at: 5 });
    const record = image();
    const changed = vi.fn();
    const stop = onSeedChange(record.id, changed);
    const closed = openEditSheet(record);
    const sheet = document.querySelector('.sheet')!;
    const save = [...sheet.querySelectorAll('button')].find((b) => b.textContent === 'Save')!;
    save.click();
    expect(sheet.querySelector('.danger')?.textContent).toBe('Nothing changed yet.');
    expect(edit).not.toHaveBeenCalled();
    sheet.querySelector('textarea')!.value = 'Sky at six';
    save.click();
    await closed;
    stop();
    expect(edit).toHaveBeenCalledWith('t1', { description: 'Sky at six' });
    expect([record.description, record.edited_at]).toEqual(['Sky at six', 5]);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(document.getElementById('toast')?.textContent).toBe('Post updated.');
  });
});
