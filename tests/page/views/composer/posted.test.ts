// @vitest-environment happy-dom
// What the composer shows once a post went out: its lines for every kind of seed, and the buttons
// to share it, save its teaser and open it, with the teaser player given up afterwards.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Seed } from '../../../../page/node/types';
import { playerCount } from '../../../../page/ui/players';
import { joinLabels, postedLines, showPosted } from '../../../../page/views/composer/posted';

const social = vi.hoisted(() => ({ saveTeaser: vi.fn(), shareSeed: vi.fn() }));
vi.mock('../../../../page/social', async (original) => ({ ...(await original<object>()), ...social }));
const bonus = vi.hoisted(() => ({ coinBurst: vi.fn(), collectEarnings: vi.fn(async () => {}) }));
vi.mock('../../../../page/ui/burst', () => ({ coinBurst: bonus.coinBurst }));
vi.mock('../../../../page/state/earnings', () => ({ collectEarnings: bonus.collectEarnings }));

const seed = (fields: Partial<Seed>): Seed => ({ id: 's1', owner: 'ann', likes: 0, views: 0, comments: 0, qav_earned: 0, ...fields }) as Seed;
const EXCLUSIVE = 'Exclusive to the QAV Network.';

describe('the lines of a post that went out', () => {
  const cases: [string, Partial<Seed>, number, string[]][] = [
    ['a plain post', {}, 1, ['Posted!']],
    ['after retries, a repost wins over a bonus', { repost_of: { owner: 'bob' } as Seed['repost_of'], first_post_bonus: 5 }, 3,
      ['Posted (after 3 tries).', "This looks like a repost of @bob. They'll get the credit."]],
    ['a first post bonus', { first_post_bonus: 5 }, 1, ['Posted!', 'You earned 5 QAV for your first post!']],
    ['a pending bonus', { first_post_bonus_pending: true } as Partial<Seed>, 1,
      ['Posted!', 'Your first post bonus is saved. Verify your phone and have a wallet (both in Wallet) to collect it.']],
    ['no wallet', { rewards_enabled: false } as Partial<Seed>, 1, ['Posted!', 'Create a wallet so your posts can earn QAV.']],
    ['an exclusive video with a teaser of unknown length', { exclusive: true, content_type: 'video', teaser: '/t.mp4' } as Partial<Seed>, 1,
      ['Posted!', `${EXCLUSIVE} Here's your 5-second teaser: share it, and the full clip stays for QAV accounts.`]],
    ['an exclusive video without its teaser yet', { exclusive: true, content_type: 'video' } as Partial<Seed>, 1,
      ['Posted!', `${EXCLUSIVE} The teaser is still being made; you can share the link now.`]],
    ['an exclusive download', { exclusive: true, content_type: 'other', download: '/d.zip' } as Partial<Seed>, 1,
      ['Posted!', `${EXCLUSIVE} Share it: people see the title and come to QAV to download it.`,
        "It's being checked for viruses: it can be downloaded once the scan passes."]],
    ['an exclusive text', { exclusive: true, content_type: 'text' } as Partial<Seed>, 1,
      ['Posted!', `${EXCLUSIVE} Share it: people see the title and come to QAV to read it.`]],
  ];
  it.each(cases)('%s', (_name, fields, attempts, lines) => {
    expect(postedLines(seed(fields), attempts)).toEqual(lines);
  });

  it('joins share target labels', () => {
    expect(['', 'X', 'X and LinkedIn', 'X, LinkedIn and Substack'].map((_, n) => joinLabels(['X', 'LinkedIn', 'Substack'].slice(0, n))))
      .toEqual(['', 'X', 'X and LinkedIn', 'X, LinkedIn and Substack']);
  });
});

describe('the buttons under a post that went out', () => {
  afterEach(() => vi.clearAllMocks());
  const areas = () => ({ result: document.createElement('div'), buttons: document.createElement('div'), notes: document.createElement('div') });
  const labels = (buttons: HTMLElement) => [...buttons.querySelectorAll('button')].map((b) => b.textContent);
  const teaserSeed = seed({ exclusive: true, content_type: 'video', teaser: '/t.mp4', teaser_seconds: 10,
    share: { text: 'Look', url: 'https://qav.example/p/s1', linkedin: 'https://www.linkedin.com/share?x=1' } } as Partial<Seed>);

  it('offers the chosen targets the seed can go to, saving the teaser for those other than X, and releases the teaser', async () => {
    const shown = areas();
    document.body.append(shown.result, shown.buttons, shown.notes);
    const release = showPosted(teaserSeed, 1, ['x', 'linkedin', 'substack'], shown);
    expect(labels(shown.buttons)).toEqual(['Share teaser on X and LinkedIn', 'Save teaser', 'View your post']);
    expect(shown.result.textContent).toContain('Your 10-second teaser. The full clip is only on QAV.');
    expect(playerCount()).toBe(1);

    social.shareSeed.mockResolvedValue([{ target: 'x', note: 'Opened X.' }, { target: 'linkedin', note: 'Link copied.' }]);
    shown.buttons.querySelector('button')!.click();
    await vi.waitFor(() => expect([...shown.notes.children].map((line) => line.textContent)).toEqual(['X: Opened X.', 'LinkedIn: Link copied.']));

    for (const [folder, toast] of [['/home/ann/Videos', 'Teaser saved to /home/ann/Videos. Attach it to your LinkedIn or Substack post.'], ['', "Couldn't save the teaser."]]) {
      social.saveTeaser.mockResolvedValueOnce(folder);
      shown.buttons.querySelectorAll('button')[1]!.click();
      await vi.waitFor(() => expect(document.getElementById('toast')?.textContent).toBe(toast));
    }
    release();
    expect(playerCount()).toBe(0);
    shown.result.remove();
  });

  it('saves the teaser for a chosen target the node offers no link for, offers only "Share on X" without a teaser, nothing for a public post, and collects a bonus', () => {
    const onlyX = areas();
    showPosted(teaserSeed, 1, ['x', 'substack'], onlyX)();
    expect(labels(onlyX.buttons)).toEqual(['Share teaser on X', 'Save teaser', 'View your post']);
    const noTeaser = areas();
    showPosted({ ...teaserSeed, teaser: undefined } as Seed, 1, ['x'], noTeaser)();
    expect(labels(noTeaser.buttons)).toEqual(['Share on X', 'View your post']);
    const plain = areas();
    showPosted(seed({ first_post_bonus: 5 }), 1, ['x', 'linkedin'], plain)();
    expect(labels(plain.buttons)).toEqual(['View your post']);
    expect(bonus.coinBurst).toHaveBeenCalledWith(5, 'First post bonus!');
    expect(bonus.collectEarnings).toHaveBeenCalledTimes(1);
  });
});
