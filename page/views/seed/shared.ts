// What the seed page shares with the feed cards: access to exclusive seeds and their play links,
// played reports, the "•••" menu with its sheets, and the download block.
export { EXCLUSIVE_BADGE, accessFor, cachedPlayLinks, lockedLink, lockedPrompt, playLinks, type Access } from './access';
export { commentRow } from './comments';
export { NOT_AVAILABLE, STILL_SCANNING, downloadBlock, scannerName } from './download-block';
export { openEditHistory } from './edit-history';
export { openEditSheet } from './edit-sheet';
export { openSeedMenu } from './menu';
export { reportPlayed, trackPlayback, watchDwell } from './played';
export { REPORT_REASONS } from './texts';
