// @vitest-environment happy-dom
// Picking the photo inside the app: the 30 MiB limit is checked before anything is read.
import { describe, expect, it, vi } from 'vitest';
import { PHOTO_LIMIT_BYTES, TOO_BIG, pickPhoto } from '../../../../page/views/profile/photo';

const native = vi.hoisted(() => ({ pick: vi.fn(), read: vi.fn() }));
vi.mock('../../../../page/native/flags', () => ({ IN_SHELL: true, IS_ANDROID: false }));
vi.mock('../../../../page/native/files', () => ({ pickFile: native.pick, readPicked: native.read }));

describe('pickPhoto in the app', () => {
  it.each([
    [PHOTO_LIMIT_BYTES, true],
    [PHOTO_LIMIT_BYTES + 1, false],
  ])('a picked file of %i bytes is read: %s', async (size, read) => {
    native.read.mockReset().mockResolvedValue(new Uint8Array([1, 2]));
    native.pick.mockResolvedValue({ id: 'f7', name: 'me.png', size, mime: 'image/png' });
    const picked = pickPhoto();
    if (read) {
      const blob = await picked;
      expect([blob?.type, blob?.size]).toEqual(['image/png', 2]);
      expect(native.read).toHaveBeenCalledWith('f7', PHOTO_LIMIT_BYTES);
    } else {
      await expect(picked).rejects.toThrow(TOO_BIG);
      expect(native.read).not.toHaveBeenCalled();
    }
  });

  it('a cancelled dialog gives null', async () => {
    native.pick.mockResolvedValue(null);
    await expect(pickPhoto()).resolves.toBeNull();
  });
});
