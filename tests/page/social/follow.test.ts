// @vitest-environment happy-dom
// Follow state and follow buttons: every button of a name changes at once, a refusal turns them all
// back, and what one login followed is not shown to the next.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeError } from '../../../page/node/errors';
import { mountShell } from '../../../page/shell/frame';
import { currentRoute, goHome } from '../../../page/shell/navigation';
import { followButton, isFollowing, noteFollowing } from '../../../page/social/follow';
import { app } from '../../../page/state/app';

const { client, state } = app();
const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
let unmount: () => void = () => {};
let disposers: Array<() => void> = [];

function buttons(name: string, count: number, onCount?: (n: number) => void): HTMLButtonElement[] {
  return Array.from({ length: count }, () => {
    const button = followButton(name, disposers, { small: true, onCount })!;
    document.body.appendChild(button);
    return button;
  });
}

const looks = (list: HTMLButtonElement[]) => list.map((b) => `${b.textContent}${b.classList.contains('on') ? '+on' : ''}`);

beforeEach(async () => {
  client.baseUrl = 'http://127.0.0.1:8100';
  const root = document.createElement('div');
  document.body.appendChild(root);
  unmount = mountShell(root);
  goHome();
  await state.begin('ann', 'token-a', false);
});

afterEach(() => {
  for (const dispose of disposers) dispose();
  disposers = [];
  unmount();
  state.clear();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('followButton', () => {
  it('turns every button of that creator at once and reports the new count', async () => {
    const follow = vi.spyOn(client, 'follow').mockResolvedValue({ followers: 12 });
    const counts: number[] = [];
    const [first, second] = buttons('Bob', 2, (n) => counts.push(n));
    const other = buttons('cat', 1);
    expect(first!.title).toBe('Follow @Bob: their posts show in your Following tab');
    first!.click();
    expect(looks([first!, second!, ...other])).toEqual(['Following+on', 'Following+on', 'Follow']);
    expect(first!.disabled).toBe(true);
    await flush();
    expect(follow).toHaveBeenCalledWith('Bob');
    expect([first!.disabled, counts, isFollowing('bob')]).toEqual([false, [12], true]);
    expect(second!.title).toBe('Stop following @Bob');
    second!.dispatchEvent(new Event('mouseenter'));
    expect(second!.textContent).toBe('Unfollow');
    second!.dispatchEvent(new Event('mouseleave'));
    expect(second!.textContent).toBe('Following');
  });

  it('turns them all back with a normal toast when the node refuses', async () => {
    noteFollowing('bob', true);
    vi.spyOn(client, 'unfollow').mockRejectedValue(new NodeError(404, 'Not found.'));
    const list = buttons('bob', 2);
    list[0]!.click();
    expect(looks(list)).toEqual(['Follow', 'Follow']);
    await flush();
    expect(looks(list)).toEqual(['Following+on', 'Following+on']);
    const toast = document.getElementById('toast')!;
    expect([toast.textContent, toast.classList.contains('error')]).toEqual(['Not found.', false]);
  });

  it('is not offered for the own name, and stops listening when disposed', () => {
    expect(followButton('ANN', disposers)).toBeNull();
    const [button] = buttons('bob', 1);
    for (const dispose of disposers) dispose();
    vi.spyOn(client, 'follow').mockReturnValue(new Promise(() => {}));
    // A second button's follow reaches no disposed one.
    buttons('bob', 1)[0]!.click();
    expect(button!.textContent).toBe('Follow');
  });

  it('sends a logged-out user to the login view and the click never reaches the card', () => {
    state.clear();
    noteFollowing('bob', true);
    const card = document.createElement('article');
    const opened = vi.fn();
    card.addEventListener('click', opened);
    const button = followButton('bob', disposers)!;
    card.appendChild(button);
    document.body.appendChild(card);
    expect(button.textContent).toBe('Follow');
    button.click();
    expect(opened).not.toHaveBeenCalled();
    expect(currentRoute()).toEqual({ name: 'login', back: { name: 'feed', src: 'foryou' } });
  });
});

describe('follow state across logins', () => {
  it('keeps nothing of the previous login and ignores its late answers', async () => {
    let give: (answer: { followers: number }) => void = () => {};
    vi.spyOn(client, 'follow').mockReturnValue(new Promise((resolve) => { give = resolve; }));
    noteFollowing('dan', true);
    const [button] = buttons('bob', 1);
    button!.click();
    await state.begin('cat', 'token-c', false);
    expect([isFollowing('dan'), isFollowing('bob')]).toEqual([false, false]);
    give({ followers: 3 });
    await flush();
    expect(isFollowing('bob')).toBe(false);
  });

  it('records only flags the node actually sent', () => {
    noteFollowing('Eve', true);
    noteFollowing('eve', undefined);
    expect(isFollowing('EVE')).toBe(true);
  });
});
