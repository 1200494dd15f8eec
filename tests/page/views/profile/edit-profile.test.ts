// @vitest-environment happy-dom
// The edit view: Save waits for the loaded profile and a change; a save that ends after the user
// left does not pull them back.
import { describe, expect, it, vi } from 'vitest';
import '../../../../page/views/profile';
import '../../../../page/views/feed';
import { currentRoute, showRoute } from '../../../../page/shell/navigation';
import { buttonNamed, flush, shownWithNode, type } from '../../shown-with-node';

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

  it('a save that finishes after the user left leaves them where they went', async () => {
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
    held.settle({ username: 'ann', first_name: 'Annie' });
    await flush();
    expect(currentRoute()).toEqual({ name: 'wallet' });
    expect(node.toast()).not.toBe('Profile saved');
  });
});
