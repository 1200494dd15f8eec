import { hasShellBridge } from './bridge';

/** True inside the desktop application: native commands, the secure store and the HTTP proxy exist. */
export const IN_SHELL: boolean = hasShellBridge();

/** True on Android, where a few texts and features differ. */
export const IS_ANDROID: boolean =
  typeof navigator !== 'undefined' && /android/i.test(navigator.userAgent ?? '');
