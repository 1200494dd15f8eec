// Sharing a freshly posted seed on X, LinkedIn and Substack: their pages open in the system
// browser with what the post needs on the clipboard, or the phone's share sheet takes it all.
import { IN_SHELL, IS_ANDROID } from '../native/flags';
import { saveTeaserFile, shareNatively } from '../native/share';
import type { Seed } from '../node/types';
import { app } from '../state/app';
import { copyText } from '../ui/clipboard';
import { openExternal } from '../ui/external';
import { httpsLinkOn, xPostIntent } from './links';

export type ShareTargetId = 'x' | 'linkedin' | 'substack';

export const SHARE_TARGETS: ReadonlyArray<{ id: ShareTargetId; label: string }> = [
  { id: 'x', label: 'X' },
  { id: 'linkedin', label: 'LinkedIn' },
  { id: 'substack', label: 'Substack' },
];

/** Where each service's links may point; a node's link anywhere else is not opened. */
const DOMAINS: Readonly<Record<ShareTargetId, readonly string[]>> = {
  x: ['x.com', 'twitter.com'],
  linkedin: ['linkedin.com'],
  substack: ['substack.com'],
};

export interface ShareInfo {
  text: string;
  url: string;
  x: string;
  linkedin: string;
  substack: string;
}

export interface ShareResult {
  target: ShareTargetId;
  note: string;
}

const textOf = (value: unknown) => (typeof value === 'string' ? value : '');

/** What sharing a posted seed uses, from the node's share members; X is always offered. */
export function shareInfo(seed: Seed): ShareInfo {
  const share = seed.share ?? {};
  const older = seed.x_post ?? {};
  const text = textOf(share.text) || textOf(older.text);
  const url = textOf(share.url) || textOf(older.url);
  return {
    text,
    url,
    x: httpsLinkOn(share.x, DOMAINS.x) || httpsLinkOn(older.intent, DOMAINS.x) || xPostIntent(text, url),
    linkedin: httpsLinkOn(share.linkedin, DOMAINS.linkedin),
    substack: httpsLinkOn(share.substack, DOMAINS.substack),
  };
}

/** The services the seed can be shared on, in the order they are offered. */
export function shareTargets(seed: Seed): ShareTargetId[] {
  const info = shareInfo(seed);
  return SHARE_TARGETS.filter((target) => info[target.id] !== '').map((target) => target.id);
}

function teaserName(seed: Seed): string {
  return seed.title || `QAV-${seed.id.slice(0, 12)}`;
}

/** Saves the seed's teaser clip; the folder it went to, or empty when there is none or it failed. */
export async function saveTeaser(seed: Seed): Promise<string> {
  if (!seed.teaser || !IN_SHELL) return '';
  try {
    const path = await saveTeaserFile({ baseUrl: app().client.baseUrl, path: seed.teaser, fileName: teaserName(seed) });
    const cut = Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return cut > 0 ? path.slice(0, cut) : '';
  } catch {
    return '';
  }
}

const labelOf = (id: ShareTargetId) => SHARE_TARGETS.find((target) => target.id === id)?.label ?? id;

// The phone's share sheet; null when there is none (every desktop), so the caller shares itself.
async function shareOnPhone(seed: Seed, info: ShareInfo, targets: readonly ShareTargetId[]): Promise<ShareResult | null> {
  if (!IS_ANDROID || !IN_SHELL) return null;
  try {
    const attached = await shareNatively({
      text: `${info.text}\n${info.url}`,
      baseUrl: app().client.baseUrl,
      teaser: seed.teaser || null,
      fileName: teaserName(seed),
    });
    const labels = (targets.length > 0 ? targets : ['x' as const]).map(labelOf).join(', ');
    const what = attached ? 'the teaser clip, text and link are attached' : 'the text and link are attached';
    return { target: targets[0] ?? 'x', note: `Pick ${labels} in the share sheet: ${what}.` };
  } catch {
    return null;
  }
}

function xNote(opened: boolean, folder: string): string {
  if (!opened) return "Couldn't open X.";
  return folder ? `Opened X. The teaser is saved in ${folder}: attach it to the post.` : 'Opened X with the text and link.';
}

function linkedInNote(opened: boolean, copied: boolean, withSubstack: boolean): string {
  if (!opened) return "Couldn't open LinkedIn.";
  if (!copied) return 'Opened LinkedIn.';
  return withSubstack
    ? 'Opened LinkedIn: paste the copied text as the caption (leave out the link).'
    : 'Text copied: paste it into LinkedIn as the caption.';
}

function substackNote(opened: boolean, copied: boolean): string {
  if (!opened) return "Couldn't open Substack.";
  return copied ? 'Text and link copied: paste them into a new Substack Note.' : 'Opened Substack Notes.';
}

/** Shares a posted seed on the chosen services; one note per service telling what happened. */
export async function shareSeed(seed: Seed, targets: readonly ShareTargetId[]): Promise<ShareResult[]> {
  const info = shareInfo(seed);
  const onPhone = await shareOnPhone(seed, info, targets);
  if (onPhone) return [onPhone];
  const withLinkedIn = targets.includes('linkedin') && info.linkedin !== '';
  const withSubstack = targets.includes('substack') && info.substack !== '';
  // One clipboard serves both: Substack wants the link in the note, LinkedIn shows its own card.
  const clip = withSubstack ? `${info.text}\n${info.url}` : withLinkedIn ? info.text : null;
  const copied = clip !== null && (await copyText(clip));
  const folder = targets.includes('x') && seed.teaser ? await saveTeaser(seed) : '';
  const results: ShareResult[] = [];
  for (const target of targets) {
    if (target === 'x') {
      results.push({ target, note: xNote(await openExternal(info.x), folder) });
    } else if (target === 'linkedin' && withLinkedIn) {
      results.push({ target, note: linkedInNote(await openExternal(info.linkedin), copied, withSubstack) });
    } else if (target === 'substack' && withSubstack) {
      results.push({ target, note: substackNote(await openExternal(info.substack), copied) });
    }
  }
  return results;
}
