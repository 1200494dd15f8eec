// Editing the profile in Chromium against a test node: a new name, bio and photo (through the
// browser's file picker, after a file that does not decode is refused), saved and read back.
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { routeShown, uniqueUser } from './browser';
import { useScenario } from './scenario';

const scenario = useScenario();
const PHOTO = fileURLToPath(new URL('../../testnode/demo/sunrise.jpg', import.meta.url));

describe('edit profile', { timeout: 120_000 }, () => {
  it('saves a new name, bio and photo', async () => {
    const user = uniqueUser('prof');
    await scenario.node.register(user, 'profile password');
    const { page } = await scenario.open();
    await page.getByLabel('Username').fill(user);
    await page.getByLabel('Password').fill('profile password');
    await page.getByLabel('Password').press('Enter');
    await expect.poll(() => page.locator('.left-rail .account').count()).toBe(1);
    await page.locator('.left-rail button.account').click();
    await page.locator('.sheet').getByRole('button', { name: 'Edit profile' }).click();
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('editprofile');

    const centre = page.locator('.centre');
    const save = centre.locator('.page').getByRole('button', { name: 'Save' });
    await expect.poll(() => save.isDisabled()).toBe(true);
    // A file whose header passes the size check but that does not decode.
    const broken = Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452000000100000001008060000', 'hex'), Buffer.alloc(64, 7)]);
    const refused = page.waitForEvent('filechooser');
    await centre.getByRole('button', { name: 'Change photo' }).click();
    await (await refused).setFiles({ name: 'broken.png', mimeType: 'image/png', buffer: broken });
    await expect.poll(() => page.locator('#toast').textContent()).toBe("That file isn't an image this app can read. Try a JPEG or PNG.");
    expect(await save.isDisabled()).toBe(true);
    const chooser = page.waitForEvent('filechooser');
    await centre.getByRole('button', { name: 'Change photo' }).click();
    await (await chooser).setFiles(PHOTO);
    await centre.locator('.edit-photo img').waitFor();
    await expect.poll(() => save.isDisabled()).toBe(false);
    await centre.getByPlaceholder('First name').fill('Pat');
    await centre.getByPlaceholder('Tell people about yourself and what you create').fill('Films and 3D things.');
    expect(await centre.getByText('20 / 300').count()).toBe(1);
    await save.click();
    await expect.poll(() => page.locator('#toast').textContent()).toBe('Profile saved');
    await expect.poll(() => routeShown(page).getAttribute('data-route')).toBe('feed');

    const profile = (await (await fetch(`${scenario.node.url}/users/${user}`)).json()) as { first_name?: string; bio?: string; avatar?: string };
    expect([profile.first_name, profile.bio]).toEqual(['Pat', 'Films and 3D things.']);
    expect(profile.avatar).toBeTruthy();
  });
});
