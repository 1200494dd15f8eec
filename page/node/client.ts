// The one client of the node: every endpoint the page uses, the health cache, share links and
// uploads. Requests, errors and the login live in NodeConnection.
import { SHARE_ORIGIN } from './config';
import { NodeError, UNEXPECTED_MESSAGE } from './errors';
import { NodeConnection, type FetchFunction } from './request';
import { tokenId } from './token';
import type * as T from './types';
import { shellUploader, uploadSeed, type NativeUploader } from './upload';

const enc = encodeURIComponent;

interface Items<V> {
  items?: V[];
}

function list<V>(value: V[] | undefined): V[] {
  return Array.isArray(value) ? value : [];
}

export interface NodeClientOptions {
  fetch?: FetchFunction;
  native?: NativeUploader;
}

export class NodeClient extends NodeConnection {
  /** Health answers per node address: pending or fulfilled; a failure is dropped to be asked again. */
  readonly healthCache = new Map<string, Promise<T.Health>>();
  private readonly native: NativeUploader;

  constructor(options: NodeClientOptions = {}) {
    super(options.fetch);
    this.native = options.native ?? shellUploader;
  }

  /** The public link of a seed, always on the public node. */
  shareUrl(id: string): string {
    return `${SHARE_ORIGIN}/p/${enc(id)}`;
  }

  health(): Promise<T.Health> {
    const address = this.baseUrl;
    const cached = this.healthCache.get(address);
    if (cached) return cached;
    const pending = this.request<T.Health>('GET', '/health');
    this.healthCache.set(address, pending);
    pending.catch(() => {
      if (this.healthCache.get(address) === pending) this.healthCache.delete(address);
    });
    return pending;
  }

  /** Posts a seed through the native upload; aborting the signal cancels it (see upload.ts). */
  upload(record: T.UploadRecord, onProgress: (sent: number, total: number) => void, uploadId: string, signal?: AbortSignal) {
    return uploadSeed(this, this.native, record, onProgress, uploadId, signal);
  }

  // Login and account.

  login(username: string, password: string): Promise<T.LoginAnswer> {
    return this.request('POST', '/auth/login', { form: { username: username.trim(), password } });
  }

  register(username: string, password: string, email: string): Promise<T.RegisterAnswer> {
    const form = { username: username.trim(), password, email: email.trim() || undefined };
    return this.request('POST', '/auth/register', { form });
  }

  async logout(): Promise<void> {
    if (!this.token) return;
    await this.request('DELETE', `/auth/tokens/${await tokenId(this.token)}`, { auth: 'required' });
  }

  security(signal?: AbortSignal): Promise<T.Security> {
    return this.request('GET', '/account/security', { auth: 'required', signal });
  }

  emailLink(): Promise<{ url?: string }> {
    return this.request('POST', '/email/link', { auth: 'required' });
  }

  newRecoveryCode(password: string): Promise<{ recovery_code: string }> {
    return this.request('POST', '/account/recovery-code', { auth: 'required', passwordCheck: true, form: { password } });
  }

  verifyStatus(signal?: AbortSignal): Promise<T.VerifyStatus> {
    return this.request('GET', '/verify/status', { auth: 'required', signal });
  }

  verifyLink(signal?: AbortSignal): Promise<{ verified?: boolean; url?: string }> {
    return this.request('POST', '/verify/link', { auth: 'required', signal });
  }

  // Feeds and search.

  async feed(signal?: AbortSignal): Promise<T.Seed[]> {
    return list((await this.request<Items<T.Seed>>('GET', '/feed', { auth: 'optional', signal }))?.items);
  }

  async search(q: string, signal?: AbortSignal): Promise<T.Seed[]> {
    const answer = await this.request<{ seeds?: T.Seed[] }>('GET', '/search', { auth: 'optional', query: { q }, signal });
    return list(answer?.seeds);
  }

  async followingFeed(signal?: AbortSignal): Promise<T.Seed[]> {
    return list((await this.request<Items<T.Seed>>('GET', '/feed/following', { auth: 'required', signal }))?.items);
  }

  async bookmarks(signal?: AbortSignal): Promise<T.Seed[]> {
    return list((await this.request<Items<T.Seed>>('GET', '/bookmarks', { auth: 'required', signal }))?.items);
  }

  async mine(signal?: AbortSignal): Promise<T.Seed[]> {
    return list((await this.request<Items<T.Seed>>('GET', '/seeds/mine', { auth: 'required', signal }))?.items);
  }

  async userSeeds(user: string, signal?: AbortSignal): Promise<T.Seed[]> {
    const answer = await this.request<Items<T.Seed>>('GET', `/users/${enc(user)}/seeds`, { auth: 'optional', signal });
    return list(answer?.items);
  }

  // Users.

  user(name: string, signal?: AbortSignal): Promise<T.Profile> {
    return this.request('GET', `/users/${enc(name)}`, { auth: 'optional', signal });
  }

  me(signal?: AbortSignal): Promise<T.Profile> {
    return this.request('GET', '/users/me', { auth: 'required', signal });
  }

  updateProfile(fields: T.ProfileFields): Promise<T.Profile> {
    return this.request('POST', '/users/me', { auth: 'required', form: { ...fields } });
  }

  async uploadAvatar(image: Blob, fileName = 'avatar.jpg'): Promise<void> {
    const multipart = new FormData();
    multipart.append('avatar', image, fileName);
    await this.request('POST', '/users/me/avatar', { auth: 'required', multipart });
  }

  follow(user: string): Promise<{ followers?: number }> {
    return this.request('POST', `/users/${enc(user)}/follow`, { auth: 'required' });
  }

  unfollow(user: string): Promise<{ followers?: number }> {
    return this.request('DELETE', `/users/${enc(user)}/follow`, { auth: 'required' });
  }

  async block(user: string): Promise<void> {
    await this.request('POST', `/users/${enc(user)}/block`, { auth: 'required' });
  }

  async blocks(signal?: AbortSignal): Promise<string[]> {
    return list((await this.request<{ blocked?: string[] }>('GET', '/users/me/blocks', { auth: 'required', signal }))?.blocked);
  }

  // Seeds.

  /** With the login when there is one, so that liked, bookmarked and following speak for the viewer. */
  seed(id: string, signal?: AbortSignal): Promise<T.Seed> {
    return this.request('GET', `/seeds/${enc(id)}`, { auth: 'optional', signal });
  }

  like(id: string): Promise<{ liked?: boolean; like_count?: number }> {
    return this.request('POST', `/seeds/${enc(id)}/like`, { auth: 'required' });
  }

  bookmark(id: string): Promise<{ bookmarked?: boolean }> {
    return this.request('POST', `/seeds/${enc(id)}/bookmark`, { auth: 'required' });
  }

  async comments(id: string, offset = 0, signal?: AbortSignal): Promise<T.Comment[]> {
    const query = { limit: 50, offset };
    return list((await this.request<Items<T.Comment>>('GET', `/seeds/${enc(id)}/comments`, { query, signal }))?.items);
  }

  comment(id: string, text: string): Promise<{ comment?: T.Comment; comment_count?: number }> {
    return this.request('POST', `/seeds/${enc(id)}/comments`, { auth: 'required', form: { text } });
  }

  played(id: string): Promise<{ credited?: boolean; amount?: number }> {
    return this.request('POST', `/seeds/${enc(id)}/played`, { auth: 'required' });
  }

  play(id: string, signal?: AbortSignal): Promise<T.PlayLinks> {
    return this.request('GET', `/seeds/${enc(id)}/play`, { auth: 'required', signal });
  }

  edit(id: string, fields: T.SeedEditFields): Promise<T.SeedEdit> {
    const tags = Array.isArray(fields.tags) ? fields.tags.join(',') : fields.tags;
    const form = { title: fields.title, description: fields.description, tags };
    return this.request('POST', `/seeds/${enc(id)}/edit`, { auth: 'required', form });
  }

  async edits(id: string, signal?: AbortSignal): Promise<T.SeedEdit[]> {
    const answer = await this.request<{ edits?: T.SeedEdit[] }>('GET', `/seeds/${enc(id)}/edits`, { auth: 'optional', signal });
    return list(answer?.edits);
  }

  async report(id: string, reason: string): Promise<void> {
    await this.request('POST', `/seeds/${enc(id)}/report`, { auth: 'required', form: { reason } });
  }

  // Ads.

  adMarket(signal?: AbortSignal): Promise<T.AdMarket> {
    return this.request('GET', '/ads/market', { signal });
  }

  async myAds(signal?: AbortSignal): Promise<T.AdCampaigns> {
    const answer = await this.request<Partial<T.AdCampaigns>>('GET', '/ads/campaigns', { auth: 'required', signal });
    return { ...answer, campaigns: list(answer?.campaigns) };
  }

  async createAd(ad: T.NewAd): Promise<void> {
    const form = { seed_id: ad.seedId, wallet_id: ad.walletId, budget: ad.budget, max_cpm: ad.maxCpm, days: ad.days };
    await this.request('POST', '/ads/campaigns', { auth: 'required', form });
  }

  cancelAd(id: string): Promise<{ refund?: number }> {
    return this.request('POST', `/ads/campaigns/${enc(id)}/cancel`, { auth: 'required' });
  }

  async adView(token: string): Promise<void> {
    await this.request('POST', '/ads/view', { auth: 'required', form: { token } });
  }

  podtStats(): Promise<T.PodtStats> {
    return this.request('GET', '/podt/stats');
  }

  // Wallets and transfers.

  createWallet(name: string): Promise<T.NewWallet> {
    return this.request('POST', '/wallets/create', { auth: 'required', form: { name: name.trim() || 'Default Wallet' } });
  }

  wallet(id: string, signal?: AbortSignal): Promise<T.WalletInfo> {
    return this.request('GET', `/wallets/${enc(id)}`, { signal });
  }

  async history(walletId: string, signal?: AbortSignal): Promise<T.Transaction[]> {
    const options = { query: { wallet_id: walletId }, signal };
    return list((await this.request<{ transactions?: T.Transaction[] }>('GET', '/transactions/history', options))?.transactions);
  }

  /** Sends whole cents; the amount goes out a quarter cent above, so the node's rounding never loses one. */
  send(sender: string, recipient: string, cents: number, reason: string): Promise<T.SentTransfer> {
    const json = { sender, recipient: recipient.trim(), amount: (cents + 0.25) / 100, reason };
    return this.request('POST', '/transactions/create', { auth: 'required', json });
  }

  async exportBackup(password: string, passphrase: string): Promise<T.SealedBackup> {
    const form = { password, backup_passphrase: passphrase };
    const answer = await this.request<T.SealedBackup | null>('POST', '/wallets/export', { auth: 'required', passwordCheck: true, form });
    // An empty or false seal is no backup: saving it would mark the wallets backed up for nothing.
    if (!answer?.sealed) throw new NodeError(200, UNEXPECTED_MESSAGE);
    return answer;
  }

  async importBackup(passphrase: string, backup: string): Promise<string[]> {
    const form = { backup_passphrase: passphrase, backup };
    return list((await this.request<{ imported?: string[] }>('POST', '/wallets/import', { auth: 'required', form }))?.imported);
  }
}
