import { fileURLToPath } from 'node:url';

export const ROOT = fileURLToPath(new URL('../..', import.meta.url));
export const CHROMIUM = process.env.QAV_CHROMIUM ?? '/usr/bin/chromium';
export const TESTNODE = process.env.QAV_TESTNODE ?? `${ROOT}build/qav-testnode`;
export const APP_TEST_BUILD = process.env.QAV_APP_TEST ?? `${ROOT}build/qav-test`;
export const PAGE_DIST = `${ROOT}page/dist`;
/** Screenshots and logs of a run; git-ignored. */
export const ARTIFACTS = process.env.QAV_ARTIFACTS ?? `${ROOT}test-artifacts/e2e`;
