// The seed page in Chromium against the demo node: every kind of seed, exclusive seeds for a
// logged-out, an unverified and a verified user, editing, reporting, blocking, comments, the 3D
// view, and a feed of many 3D cards that never holds more than four live WebGL views.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { routeShown, screenshot, uniqueUser } from './browser';
import { useScenario } from './scenario';

// Carol's phone is not verified, and this node asks for a verified phone before exclusive content.
const scenario = useScenario({ demo: true, testHooks: true, noScanner: true, phoneRequired: true });
const PASSWORD = 'qav-demo-password';

// A 3D view's first frame compiles its shaders on the software renderer these tests run on, which
// can hold the page for many seconds while cards with models come into view: actions get long
// time-outs, and cards are clicked without waiting for animation frames to settle.
const SLOW = 180_000;

async function open(options: Parameters<typeof scenario.open>[0] = {}) {
  const app = await scenario.open(options);
  app.page.setDefaultTimeout(SLOW);
  return app;
}

const toast = (page: Page) => page.locator('#toast').textContent();
const route = (page: Page) => routeShown(page).getAttribute('data-route');
const body = (page: Page) => page.locator('.seed-page');

async function logIn(page: Page, user: string) {
  if ((await route(page)) !== 'login') await page.locator('.left-rail').getByRole('button', { name: 'Log in' }).click();
  await page.getByLabel('Username').fill(user);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.locator('.centre').getByRole('button', { name: 'Log in', exact: true }).click();
  await expect.poll(() => page.locator('.left-rail .account').count()).toBe(1);
}

async function home(page: Page) {
  await page.locator('.left-rail').getByText('Home').dispatchEvent('click');
  await page.locator('article.card').first().waitFor();
}

/** Opens a seed from its card in the home feed. */
async function openSeed(page: Page, title: string) {
  if ((await route(page)) !== 'feed') await home(page);
  await page.locator('article.card h3', { hasText: title }).first().dispatchEvent('click');
  await expect.poll(() => body(page).locator('h1.title').textContent(), { timeout: SLOW }).toBe(title);
}

async function counter(name: string): Promise<number> {
  const counters = (await scenario.node.counters()) as { requests?: Record<string, number> };
  return counters.requests?.[name] ?? 0;
}

describe('the seed page', () => {
  it('shows a seed of every kind', async () => {
    const { page } = await open();
    await home(page);
    const checks: [string, () => Promise<void>][] = [
      ['Sunrise', async () => {
        await expect.poll(() => body(page).locator('.media img').evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0);
      }],
      ['Test pattern', async () => {
        expect(await body(page).locator('video').getAttribute('src')).toMatch(/\/media\/.+\/file\.mp4$/);
      }],
      ['A 330 Hz tone', async () => {
        await expect.poll(() => body(page).locator('audio').evaluate((a: HTMLAudioElement) => a.readyState)).toBeGreaterThan(0);
      }],
      ['Blue cube', async () => {
        await expect.poll(() => body(page).locator('.media.model .note').textContent()).toBe('');
        expect(await body(page).locator('.media.model canvas').count()).toBe(1);
      }],
      ['Starter kit', async () => {
        expect(await body(page).locator('.download .scan').textContent()).toBe('Not virus-scanned: this test node has no scanner.');
        await body(page).getByRole('button', { name: 'Download' }).click();
        expect(await toast(page)).toBe('Downloading needs the desktop app.');
      }],
    ];
    for (const [title, check] of checks) {
      await openSeed(page, title);
      await check();
      await screenshot(page, `seed-${title.replace(/\W+/g, '-').toLowerCase()}`);
    }
    // A text seed whose title is its first line shows no heading of its own.
    await home(page);
    await page.locator('article.card', { hasText: 'This is the local test node.' }).first().locator('.text').dispatchEvent('click');
    await expect.poll(() => body(page).locator('.text.big').textContent()).toContain('This is the local test node.');
    await screenshot(page, 'seed-text');
  }, SLOW);

  it('locks exclusive seeds: logged out, then unverified', async () => {
    const { page } = await open();
    await openSeed(page, 'Behind the scenes');
    expect(await body(page).locator('a.gold').textContent()).toBe('Log in to watch the full clip');
    expect(await body(page).locator('.hint').textContent()).toBe('5-second preview. The full clip is only for QAV accounts.');
    expect(await body(page).locator('video').getAttribute('src')).toMatch(/\/teasers\//);
    await screenshot(page, 'seed-exclusive-logged-out');

    await logIn(page, 'carol');
    await openSeed(page, 'Behind the scenes');
    await expect.poll(() => body(page).locator('a.gold').textContent()).toBe('Verify your phone to watch the full clip');
    await body(page).locator('a.gold').click();
    expect(await page.locator('.sheet p').textContent()).toBe(
      'Verify your phone number to see QAV Exclusives. It takes a minute, and it keeps bots and spam out.');
    await screenshot(page, 'seed-exclusive-unverified');
  }, SLOW);

  it('plays an exclusive seed to a verified user from its stream link, and pays its creator once', async () => {
    const { page } = await open();
    await logIn(page, 'bob');
    await home(page);
    const id = await page.locator('article.card', { hasText: 'Behind the scenes' }).first().getAttribute('data-id');
    await scenario.node.hook('reset');
    for (let visit = 0; visit < 2; visit += 1) {
      await openSeed(page, 'Behind the scenes');
      const video = body(page).locator('video');
      await expect.poll(() => video.getAttribute('src')).toMatch(/&stream=1$/);
      // The built-in controls take over from the play button with the first frame, which Chromium
      // shows as soon as it is loaded, before playing.
      await expect.poll(() => video.evaluate((v: HTMLVideoElement) => v.controls)).toBe(true);
      expect(await body(page).locator('.media button.overlay').count()).toBe(0);
      await video.evaluate((v: HTMLVideoElement) => v.play());
      await expect.poll(() => video.evaluate((v: HTMLVideoElement) => v.currentTime), { timeout: 30_000 }).toBeGreaterThan(3.2);
      // The toast follows the node's answer to the report, which may come after the mark is passed.
      if (visit === 0) await expect.poll(() => toast(page)).toBe('Your view of Behind the scenes earned its creator 0.05 QAV.');
    }
    expect([await counter(`POST /seeds/${id}/played`), await counter(`GET /seeds/${id}/play`)]).toEqual([1, 1]);
  }, SLOW);

  it('edits a post after "Nothing changed yet." and shows the edit history', async () => {
    const { page } = await open();
    await logIn(page, 'alice');
    await openSeed(page, 'Sunrise');
    await body(page).getByTitle('More').click();
    await page.locator('.sheet').getByRole('button', { name: 'Edit post' }).click();
    const sheet = page.locator('.sheet');
    await sheet.getByRole('button', { name: 'Save' }).click();
    expect(await sheet.locator('.danger').textContent()).toBe('Nothing changed yet.');
    await sheet.locator('textarea').fill('Colours of an early morning, over the hills.');
    await sheet.locator('input').nth(1).fill(' photo ,, sky, dawn ');
    await sheet.getByRole('button', { name: 'Save' }).click();
    await expect.poll(() => toast(page)).toBe('Post updated.');
    expect(await body(page).locator('.seed-stats').textContent()).toContain('Tags: photo, sky, dawn');
    await body(page).getByText('· Edited').click();
    const history = page.locator('.sheet .history');
    await expect.poll(() => history.locator('.comment').count()).toBe(2);
    expect(await history.locator('.comment').first().textContent()).toContain(' · current');
    expect(await history.locator('.comment').first().textContent()).toContain('#photo  #sky  #dawn');
    await screenshot(page, 'seed-edit-history');
  }, SLOW);

  it('reports a post and blocks an account, going back each time', async () => {
    const { page } = await open();
    await logIn(page, 'carol');
    await openSeed(page, 'A 330 Hz tone');
    await body(page).getByTitle('More').click();
    await page.locator('.sheet').getByRole('button', { name: 'Report post' }).click();
    expect(await page.locator('.sheet h3').textContent()).toBe('Why are you reporting this post?');
    await page.locator('.sheet').getByRole('button', { name: 'Spam' }).click();
    await expect.poll(() => toast(page)).toBe("Thanks for reporting. We've hidden this post for you.");
    await expect.poll(() => route(page)).toBe('feed');
    await expect.poll(() => page.locator('article.card', { hasText: 'A 330 Hz tone' }).count()).toBe(0);

    await openSeed(page, 'Test pattern');
    await body(page).getByTitle('More').click();
    await page.locator('.sheet').getByRole('button', { name: 'Block @bob' }).click();
    expect(await page.locator('.sheet h3').textContent()).toBe('Block @bob?');
    await page.locator('.sheet').getByRole('button', { name: 'Block @bob' }).click();
    await expect.poll(() => toast(page)).toBe('Blocked @bob.');
    await expect.poll(() => route(page)).toBe('feed');
  }, SLOW);

  it('posts a comment at the top of the list', async () => {
    const { page } = await open();
    await openSeed(page, 'Blue cube');
    expect(await body(page).locator('.comments-host').textContent()).toContain('Log in to reply.');
    await logIn(page, 'bob');
    await openSeed(page, 'Blue cube');
    const reply = body(page).getByRole('button', { name: 'Reply' });
    expect(await reply.isDisabled()).toBe(true);
    await body(page).getByPlaceholder('Post your reply').fill('  Nice and blue.  ');
    await reply.click();
    await expect.poll(() => body(page).locator('.comments .comment').first().textContent()).toContain('Nice and blue.');
    expect(await body(page).getByPlaceholder('Post your reply').inputValue()).toBe('');
  }, SLOW);
});

describe('3D models', () => {
  it('are decoded (Draco, KTX2, meshopt), shown at the triangle limit and refused over it', async () => {
    await scenario.node.hook('models', { owner: 'alice' });
    const { page } = await open();
    const caption = () => body(page).locator('.media.model .note').textContent();
    for (const title of ['Draco cube', 'KTX2 cube', 'Meshopt cube', '1.5 million triangles']) {
      await openSeed(page, title);
      await expect.poll(caption, { timeout: SLOW }).toBe('');
    }
    await openSeed(page, 'One triangle too many');
    await expect.poll(caption, { timeout: SLOW }).toBe(`Over the triangle limit (${(1_500_001).toLocaleString('en-US')} > ${(1_500_000).toLocaleString('en-US')})`);
    expect(await body(page).locator('.media.model canvas').count()).toBe(0);
  }, 2 * SLOW);

  it('turn, zoom with Ctrl + wheel only, and reset on a double click', async () => {
    const { page } = await open({ height: 700 });
    await openSeed(page, 'Blue cube');
    const canvas = body(page).locator('.media.model canvas');
    await expect.poll(() => body(page).locator('.media.model .note').textContent(), { timeout: SLOW }).toBe('');
    const shot = () => canvas.screenshot();
    const first = await shot();
    await expect.poll(async () => (await shot()).equals(first), { timeout: 20_000 }).toBe(false); // auto-rotation
    const box = (await canvas.boundingBox())!;
    const centre = page.locator('.centre');
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const scrolled = await centre.evaluate((c) => c.scrollTop);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 400);
    await page.keyboard.up('Control');
    expect(await centre.evaluate((c) => c.scrollTop)).toBe(scrolled);
    await page.mouse.wheel(0, 200);
    await expect.poll(() => centre.evaluate((c) => c.scrollTop)).toBeGreaterThan(scrolled);
    await canvas.scrollIntoViewIfNeeded();
    const at = (await canvas.boundingBox())!;
    await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
    await page.mouse.down();
    await page.mouse.move(at.x + at.width / 2 + 150, at.y + at.height / 2 + 40, { steps: 8 });
    await page.mouse.up();
    const turned = await shot();
    await canvas.dblclick();
    await expect.poll(async () => (await shot()).equals(turned)).toBe(false);
  }, SLOW);

  it('in a feed of many model cards, never keeps more than four views live', async () => {
    const owner = uniqueUser('modeller');
    await scenario.node.register(owner, PASSWORD);
    await scenario.node.hook('models', { owner, copies: 4, cubes: true });
    const { page } = await open({ height: 900 });
    await home(page);
    // The creator's own feed holds only these cubes: the home feed also holds the models the tests
    // above added, whose 1.5 million triangles took minutes to parse again and again while scrolling.
    await page.locator('article.card', { hasText: `@${owner}` }).first().locator('.who .name').dispatchEvent('click');
    await expect.poll(() => page.locator('.profile-head').count()).toBe(1);
    await expect.poll(() => page.locator('.centre .screen > .end').textContent()).toBe('16 posts');
    const live = () => page.locator('.centre').evaluate((c) => c.querySelectorAll('article.card canvas').length);
    let most = 0;
    let seen = 0;
    for (let step = 0; step < 8; step += 1) {
      await page.locator('.centre').evaluate((c) => c.scrollBy(0, 700));
      await page.waitForTimeout(300);
      const now = await live();
      most = Math.max(most, now);
      seen += now > 0 ? 1 : 0;
    }
    expect(seen).toBeGreaterThan(0);
    expect(most).toBeLessThanOrEqual(4);
  }, 2 * SLOW);
});
