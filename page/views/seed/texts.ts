// Texts of the seed page that several of its parts use.

export const REPORT_REASONS: ReadonlyArray<readonly [code: string, label: string]> = [
  ['spam', 'Spam'],
  ['nudity', 'Nudity or sexual content'],
  ['violence', 'Violence or gore'],
  ['harassment', 'Harassment or bullying'],
  ['hate', 'Hate speech'],
  ['scam', 'Scam or fraud'],
  ['copyright', 'Stolen or copyrighted work'],
  ['other', 'Something else'],
];

export const VERIFY_TO_DOWNLOAD =
  'Verify your phone number to get QAV Exclusives. It takes a minute, and it keeps bots and spam out.';
