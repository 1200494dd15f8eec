// @vitest-environment happy-dom
// The edit view: Save waits for the loaded profile and a change and runs once at a time; a save that
// ends after the user left does not pull them back, but says how it ended.
import { describe, expect, it, vi } from 'vitest';
import '../../../../page/views/profile';
import '../../../../page/views/feed';
import { currentRoute, showRoute } from '../../../../page/shell/navigation';
import { buttonNamed, flush, shownWithNode, type } from '../../shown-with-node';

const photos = vi.hoisted(() => ({ next: 0 }));
vi.mock('../../../../page/views/profile/photo', async (original) => ({
  ...(await original<object>()),
  pickPhoto: async () => new Blob([`photo ${++photos.next}`], { type: 'image/jpeg' }),
  photoFromFile: async (photo: Blob) => photo,
}));

const node = shownWithNode();
const saves = () => [...node.centre().querySelectorAll('button')].filter((b) => b.textContent === 'Save');

describe('edit profile', () => {
  it('enables Save after loading and a real change, saves trimmed fields and opens the own posts', async () => {
    node.answer(({ key, body }) => {
      if (key === 'GET /users/me') return { username: 'ann', first_name: 'Ann', bio: 'Hi' };
      if (key === 'POST /users/me') return { username: 'ann', ...Object.fromEntries(new URLSearchParams(body)) };
      return { items: [] };
    });
    showRoute({ name: 'editprofile' });
    expect(saves().map((b) => b.disabled)).toEqual([true, true]);
    await flush();
    const bio = node.centre().querySelector('textarea')!;
    expect(bio.value).toBe('Hi');
    type(bio, 'Hi ');
    expect(saves().every((b) => b.disabled)).toBe(true);
    expect(node.centre().textContent).toContain('3 / 300');
    type(bio, ' Hello there ');
    saves()[1]!.click();
    await flush();
    const posted = new URLSearchParams(node.sent.find((r) => r.key === 'POST /users/me')!.body);
    expect([...posted]).toEqual([['first_name', 'Ann'], ['last_name', ''], ['bio', 'Hello there']]);
    expect(node.toast()).toBe('Profile saved');
    expect(currentRoute()).toEqual({ name: 'feed', src: 'mine' });
  });

  it('shows why the profile could not load, keeping Save disabled', async () => {
    node.answer(() => ({ status: 500, body: { detail: 'Database is down.' } }));
    showRoute({ name: 'editprofile' });
    await flush();
    expect(node.centre().querySelector('.danger')?.textContent).toBe("Couldn't load your profile: Database is down.");
    expect(saves().every((b) => b.disabled)).toBe(true);
  });

  it.each([
    [{ username: 'ann', first_name: 'Annie' }, 'Profile saved'],
    [{ status: 500, body: { detail: 'Database is down.' } }, 'Database is down.'],
  ])('a save that ends after the user left leaves them where they went, and toasts %j', async (reply, toast) => {
    const held = node.later<object>();
    node.answer(({ key }) => {
      if (key === 'GET /users/me') return { username: 'ann', first_name: 'Ann' };
      if (key === 'POST /users/me') return held.promise;
      return {};
    });
    showRoute({ name: 'editprofile' });
    await flush();
    type(node.centre().querySelector('input')!, 'Annie');
    buttonNamed(node.centre(), 'Save').click();
    showRoute({ name: 'wallet' });
    held.settle(reply);
    await flush();
    expect(currentRoute()).toEqual({ name: 'wallet' });
    expect(node.toast()).toBe(toast);
  });

  it('saves once while a save runs, and a photo picked meanwhile waits for the next save', async () => {
    const upload = node.later<object>();
    node.answer(({ key }) => {
      if (key === 'GET /users/me') return { username: 'ann', first_name: 'Ann' };
      if (key === 'POST /users/me/avatar') return upload.promise;
      if (key === 'POST /users/me') return { status: 500, body: { detail: 'Database is down.' } };
      return {};
    });
    showRoute({ name: 'editprofile' });
    await flush();
    buttonNamed(node.centre(), 'Change photo').click();
    await flush();
    saves()[1]!.click();
    type(node.centre().querySelector('input')!, 'Annie');
    expect(saves().every((b) => b.disabled)).toBe(true);
    saves()[0]!.click();
    buttonNamed(node.centre(), 'Change photo').click();
    await flush();
    upload.settle({});
    await flush();
    const sent = (key: string) => node.sent.filter((r) => r.key === key).length;
    expect([sent('POST /users/me/avatar'), sent('POST /users/me')]).toEqual([1, 1]);
    expect(saves().every((b) => !b.disabled)).toBe(true);
    saves()[1]!.click();
    await flush();
    expect([sent('POST /users/me/avatar'), sent('POST /users/me')]).toEqual([2, 2]);
  });
});
