// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

const viewer = vi.hoisted(() => ({ loads: 0, fail: false, detach: vi.fn(), lazyModel: vi.fn(), sweepModels: vi.fn() }));

// A fresh loader over a stand-in viewer module that counts its loads and may fail to load.
async function freshLoader() {
  vi.resetModules();
  vi.doMock('../../../page/viewer/index', () => {
    viewer.loads += 1;
    if (viewer.fail) throw new Error('chunk failed');
    viewer.lazyModel.mockImplementation(() => viewer.detach);
    return { lazyModel: viewer.lazyModel, sweepModels: viewer.sweepModels };
  });
  return import('../../../page/viewer/loader');
}

describe('the viewer module', () => {
  beforeEach(() => {
    viewer.loads = 0;
    viewer.fail = false;
    vi.clearAllMocks();
  });

  it('is not loaded until asked for, then once for every caller', async () => {
    const loader = await freshLoader();
    loader.sweepLazyModels();
    expect(viewer.loads).toBe(0);
    const [one, two] = [loader.loadViewer(), loader.loadViewer()];
    expect(one).toBe(two);
    await one;
    loader.sweepLazyModels();
    await loader.loadViewer();
    expect(viewer.loads).toBe(1);
    expect(viewer.sweepModels).toHaveBeenCalledTimes(1);
  });

  it('attaches lazily, and a disposer run before the load prevents the attach', async () => {
    const loader = await freshLoader();
    const [host, note] = [document.createElement('div'), document.createElement('p')];
    const early = loader.attachLazyModel(host, 'http://127.0.0.1:8100/a.glb', note);
    early();
    const kept = loader.attachLazyModel(host, 'http://127.0.0.1:8100/b.glb', note);
    await loader.loadViewer();
    expect(viewer.lazyModel.mock.calls).toEqual([[host, 'http://127.0.0.1:8100/b.glb', note]]);
    kept();
    expect(viewer.detach).toHaveBeenCalledTimes(1);
  });

  it('a failed load is not tried again and says so on the model', async () => {
    viewer.fail = true;
    const loader = await freshLoader();
    const note = document.createElement('p');
    loader.attachLazyModel(document.createElement('div'), 'u', note);
    await expect(loader.loadViewer()).rejects.toThrow();
    await expect(loader.loadViewer()).rejects.toThrow();
    await vi.waitFor(() => expect(note.textContent).toBe("The 3D viewer couldn't be loaded."));
    expect(viewer.loads).toBe(1);
  });
});
