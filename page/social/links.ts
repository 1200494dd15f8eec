// A seed's public link: copied, or handed to X in a new post.
import type { Seed } from '../node/types';
import { app } from '../state/app';
import { copyText } from '../ui/clipboard';
import { openExternal } from '../ui/external';
import { showToast } from '../ui/toast';

const X_ORIGIN = 'https://x.com';

/** X's page for writing a new post with the text and link filled in. */
export function xPostIntent(text: string, url: string): string {
  return `${X_ORIGIN}/intent/post?text=${encodeURIComponent(text)}&url=${encodeURIComponent(url)}`;
}

/**
 * The link when it is an https link to the domain (or one of its subdomains), else empty. Links of
 * other services come from the node; only these are handed to the system browser.
 */
export function httpsLinkOn(link: unknown, domains: readonly string[]): string {
  if (typeof link !== 'string' || link === '') return '';
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return '';
  }
  if (url.protocol !== 'https:' || url.username !== '' || url.password !== '' || url.port !== '') return '';
  const host = url.hostname.toLowerCase();
  return domains.some((domain) => host === domain || host.endsWith(`.${domain}`)) ? url.href : '';
}

export async function copySeedLink(seed: Seed): Promise<void> {
  if (await copyText(app().client.shareUrl(seed.id))) showToast('Link copied to the clipboard.');
  else showToast("Couldn't copy the link.", true);
}

export async function shareOnX(seed: Seed): Promise<void> {
  const title = seed.title || 'a seed';
  const text = seed.owner ? `${title} by ${seed.owner} on QAV` : `${title} on QAV`;
  const link = app().client.shareUrl(seed.id);
  if (await openExternal(xPostIntent(text, link))) showToast('Opened X to share.');
  else if (await copyText(link)) showToast("Couldn't open X, so the link was copied instead.");
  else showToast("Couldn't open X.", true);
}
