// @vitest-environment happy-dom
// A zip's download block: its scan states, the way in for a locked exclusive seed, and the native
// download with its progress, its cancel and its failures in the node's words.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Seed, SeedDownload } from '../../../../page/node/types';
import { app } from '../../../../page/state/app';

const native = vi.hoisted(() => ({ downloadFile: vi.fn(), cancelDownload: vi.fn(async () => {}) }));
vi.mock('../../../../page/native/flags', () => ({ IN_SHELL: true, IS_ANDROID: false }));
vi.mock('../../../../page/native/download', () => ({ ...native, DOWNLOAD_CANCELLED: 'Download cancelled.' }));

const { downloadBlock, scannerName, NOT_AVAILABLE, STILL_SCANNING } = await import('../../../../page/views/seed/download-block');

const { client, state } = app();
const zip = (download: SeedDownload = {}, fields: Partial<Seed> = {}): Seed => ({
  id: 'z1', owner: 'bob', full: '/media/z1/file.zip', likes: 0, views: 0, comments: 0, qav_earned: 0,
  download: { name: 'kit.zip', size: 2048, files: 3, programs: 1, status: 'clean', engine: 'ClamAV 1.0', ...download },
  ...fields,
});
const toast = () => document.getElementById('toast')?.textContent;
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function shown(seed: Seed) {
  const block = downloadBlock(seed);
  document.body.append(block);
  return { block, button: block.querySelector<HTMLButtonElement>('button'), text: block.textContent ?? '' };
}

beforeEach(async () => {
  client.baseUrl = 'http://127.0.0.1:8100';
  await state.begin('ann', 'token-a', false);
  native.downloadFile.mockReset();
});

afterEach(() => {
  state.clear();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

describe('the download block', () => {
  it.each<[string | undefined, string, boolean]>([
    ['pending', 'Checking for viruses…', false],
    ['clean', '✓ Scanned by ClamAV', true],
    ['unavailable', 'Not virus-scanned: this test node has no scanner.', true],
    ['error', "The virus scanner couldn't check this file yet.", false],
    ['infected', "This download didn't pass the safety check.", false],
    [undefined, "This download didn't pass the safety check.", false],
  ])('scan state %s shows "%s"; download offered: %s', (status, line, offered) => {
    const { block, button } = shown(zip({ status, sha256: 'ab12' }));
    expect(block.querySelector('.scan')?.textContent).toContain(line);
    expect(button !== null).toBe(offered);
    expect(block.textContent?.includes('SHA-256 ab12')).toBe(offered);
  });

  it('tells what the zip holds and names the scanner', () => {
    expect(shown(zip({ files: 1, programs: 2 })).text).toContain('kit.zip2.0 KB · 1 file · 2 programs');
    expect([scannerName('clamd 1.2'), scannerName('Sophos'), scannerName('')]).toEqual(['ClamAV', 'Sophos', 'the node']);
  });

  it.each<[string, () => void, string]>([
    ['logged out', () => state.clear(), 'Log in to download'],
    ['locked', () => state.locked.add('z1'), 'Verify your phone to download'],
  ])('an exclusive zip %s offers the way in instead of the button', (_case, given, link) => {
    given();
    const { block, button } = shown(zip({}, { exclusive: true }));
    expect(button).toBeNull();
    expect(block.querySelector('a.gold')?.textContent).toBe(link);
  });
});

describe('the Download button', () => {
  it('saves through the native download with a progress bar and a Cancel button', async () => {
    let report: (progress: { received: number; total: number }) => void = () => {};
    let finish: (path: string) => void = () => {};
    native.downloadFile.mockImplementation((_url, _name, options) => {
      report = options.onProgress;
      return new Promise((resolve) => { finish = resolve; });
    });
    const { block, button } = shown(zip());
    button!.click();
    await settle();
    expect(native.downloadFile).toHaveBeenCalledWith('http://127.0.0.1:8100/media/z1/file.zip', 'kit.zip', expect.objectContaining({ downloadId: expect.any(String) }));
    expect([button!.disabled, button!.textContent]).toEqual([true, 'Downloading…']);
    report({ received: 512, total: 0 });
    expect(block.querySelector('.progress')?.classList.contains('indeterminate')).toBe(true);
    expect(block.querySelector<HTMLElement>('.progress > div')?.style.width).toBe('');
    report({ received: 512, total: 2048 });
    expect(block.querySelector('.progress')?.classList.contains('indeterminate')).toBe(false);
    expect(block.querySelector<HTMLElement>('.progress > div')?.style.width).toBe('25%');
    [...block.querySelectorAll('button')].find((b) => b.textContent === 'Cancel')!.click();
    expect(native.cancelDownload).toHaveBeenCalledWith(native.downloadFile.mock.calls[0]![2].downloadId);
    finish('/home/ann/Downloads/kit.zip');
    await settle();
    expect(toast()).toBe('Saved to /home/ann/Downloads/kit.zip');
    expect([button!.disabled, button!.textContent, block.querySelector('.progress')]).toEqual([false, 'Download', null]);
  });

  it('says the file is not available when the play links carry none, without asking the native side', async () => {
    vi.spyOn(client, 'play').mockResolvedValue({ text: 'notes', expires_in: 600 });
    const { button } = shown(zip({}, { exclusive: true, full: undefined }));
    button!.click();
    await settle();
    expect(native.downloadFile).not.toHaveBeenCalled();
    expect(toast()).toBe(NOT_AVAILABLE);
  });

  it.each([
    ['This file is still being scanned.', 'This file is still being scanned.'],
    ['Download failed (HTTP 409).', STILL_SCANNING],
  ])('shows the native failure %j as %j', async (failure, text) => {
    native.downloadFile.mockRejectedValue(new Error(failure));
    const { button } = shown(zip());
    button!.click();
    await settle();
    expect(toast()).toBe(text);
    expect(document.getElementById('toast')?.classList.contains('error')).toBe(true);
  });

  it('rebuilds itself with the way in when the play links are refused', async () => {
    const { NodeError } = await import('../../../../page/node/errors');
    vi.spyOn(client, 'play').mockRejectedValue(new NodeError(403, 'Verify your phone first.'));
    const { button } = shown(zip({}, { exclusive: true }));
    button!.click();
    await settle();
    expect(document.querySelector('a.gold')?.textContent).toBe('Verify your phone to download');
    expect(native.downloadFile).not.toHaveBeenCalled();
  });
});
