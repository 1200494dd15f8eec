// What the page reads from the node's JSON answers. Every member is optional unless the node always
// sends it; views must cope with the rest being missing.

/** A time: an ISO 8601 text (UTC when it names no zone) or seconds since 1970. */
export type NodeTime = string | number;

export type SeedKind = '3d' | 'image' | 'video' | 'audio' | 'text' | 'other';

export interface SeedDownload {
  name?: string;
  size?: number;
  files?: number;
  programs?: number;
  /** `pending`, `clean`, `unavailable`, `error`; anything else means the scan failed. */
  status?: string;
  engine?: string;
  scanned_at?: NodeTime;
  sha256?: string;
}

export interface ShareLinks {
  text?: string;
  url?: string;
  x?: string;
  linkedin?: string;
  substack?: string;
}

export interface Seed {
  id: string;
  owner: string;
  owner_avatar?: string;
  title?: string;
  description?: string;
  desc?: string;
  tags?: string[];
  content_type?: string;
  full?: string;
  thumb?: string;
  stream?: string;
  teaser?: string;
  teaser_seconds?: number;
  exclusive?: boolean;
  download?: SeedDownload;
  created_at?: NodeTime;
  edited_at?: NodeTime;
  likes: number;
  liked?: boolean;
  bookmarked?: boolean;
  views: number;
  comments: number;
  qav_earned: number;
  following?: boolean;
  ad?: { label?: string; token?: string };
  repost_of?: { owner?: string };
  file_size?: number;
  first_post_bonus?: number;
  first_post_bonus_pending?: boolean;
  rewards_enabled?: boolean;
  share?: ShareLinks;
  x_post?: { text?: string; url?: string; intent?: string };
}

export interface LoginAnswer {
  user: string;
  token: string;
}

export interface RegisterAnswer extends LoginAnswer {
  recovery_code?: string;
}

export interface Health {
  phone_required_to_post?: boolean;
}

export interface Profile {
  username: string;
  first_name?: string;
  last_name?: string;
  bio?: string;
  avatar?: string;
  followers?: number;
  following?: number;
  followed_by_me?: boolean;
}

export interface ProfileFields {
  first_name?: string;
  last_name?: string;
  bio?: string;
}

export interface Comment {
  owner: string;
  text: string;
  created_at?: NodeTime;
}

export interface PlayLinks {
  full?: string;
  stream?: string;
  text?: string;
  expires_in?: number;
}

export interface SeedEdit {
  title?: string;
  description?: string;
  tags?: string[];
  edited_at?: NodeTime;
}

/** The members of a seed an edit may change; tags as a list or as one comma-separated text. */
export interface SeedEditFields {
  title?: string;
  description?: string;
  tags?: string[] | string;
}

export interface AdMarket {
  price_per_1000_views?: number;
  floor_per_1000_views?: number;
  min_budget?: number;
  active_ads?: number;
  creator_share?: number;
}

export interface AdCampaigns {
  campaigns: Record<string, unknown>[];
  market?: AdMarket;
}

export interface NewAd {
  seedId: string;
  walletId: string;
  budget: number | string;
  maxCpm: number | string;
  days: number | string;
}

export interface TopSeeder {
  owner?: string;
  wallet?: string;
  transfer_count?: number;
  total_earned_qav?: number;
}

export interface PodtStats {
  top_seeders?: TopSeeder[];
  total_reward_qav?: number;
  total_transfers?: number;
}

export interface NewWallet {
  id: string;
  name?: string;
  qav_balance?: number;
}

export interface WalletInfo {
  id: string;
  name?: string;
  /** Coins, possibly with decimals. */
  balance?: number;
  /** Preferred over `balance` when present. */
  balance_cents?: number;
}

export interface Transaction {
  [member: string]: unknown;
}

export interface SentTransfer {
  tx_hash?: string;
  id?: string;
}

export interface SealedBackup {
  sealed: unknown;
  [member: string]: unknown;
}

export interface VerifyStatus {
  verified?: boolean;
  wallets?: string[];
  rewards?: { grant?: number; first_post_bonus?: number };
}

export interface Security {
  recovery_code?: boolean;
  email_verified?: boolean;
  email?: string;
  phone_verified?: boolean;
}

/** What a post to the node carries; the file is a picked-file handle, never its bytes. */
export interface UploadRecord {
  fileId?: string;
  text?: string;
  title: string;
  description: string;
  tags: string;
  exclusive: boolean;
  teaserSeconds?: number;
  thumbnail?: Uint8Array;
}
