// What views use of the seed interactions: change notifications, likes and bookmarks, follows,
// links and sharing.
export { onSeedChange, seedChanged } from './seed-events';
export { toggleBookmark, toggleLike, toggleUnderWay } from './toggles';
export { followButton, isFollowing, noteFollowing, onFollowChange, setFollowing, type FollowButtonOptions } from './follow';
export { copySeedLink, shareOnX } from './links';
export { SHARE_TARGETS, saveTeaser, shareInfo, shareSeed, shareTargets, type ShareInfo, type ShareResult, type ShareTargetId } from './share';
