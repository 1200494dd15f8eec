// @vitest-environment happy-dom
// A 3D model attached to a post: its preview and caption, the texts when the viewer can't show it,
// and its view disposed whenever the attachment goes, also while the model is still loading.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Attachment, showPreview } from '../../../../page/views/composer/attachment';
import { deferred, installFakeShell } from './fake-shell';

const viewer = vi.hoisted(() => {
  const views: { disposed: number; load: () => Promise<unknown> }[] = [];
  const state = { load: (): Promise<unknown> => Promise.resolve({ triangles: 12345, animation: 'Walk' }) };
  class ModelView {
    disposed = 0;
    load = state.load;
    constructor(host: HTMLElement) {
      host.append(document.createElement('canvas'));
      views.push(this);
    }
    loadBytes() { return this.load(); }
    dispose() { this.disposed += 1; }
  }
  return { views, state, module: { BUDGET: { bytes: 10 * 1024 * 1024 }, ModelView } };
});
vi.mock('../../../../page/viewer/loader', () => ({ loadViewer: async () => viewer.module }));

const model = (size = 4096) => new Attachment({ id: 'm1', name: 'robot.glb', size, mime: 'model/gltf-binary', online_only: false });
const caption = (attachment: Attachment) => attachment.preview.lastElementChild!;

afterEach(() => {
  viewer.views.length = 0;
  viewer.state.load = () => Promise.resolve({ triangles: 12345, animation: 'Walk' });
});

describe('a 3D model attached to a post', () => {
  it('tells its triangles and animation, makes its thumbnail from the view, and disposes the view with the attachment', async () => {
    installFakeShell().handlers.read_picked = () => new ArrayBuffer(4096);
    const attachment = model();
    await showPreview(attachment);
    expect(caption(attachment).textContent).toBe('12,345 triangles, animated (Walk). Drag to turn it; the thumbnail is the view when you post.');
    expect(attachment.thumbnail).not.toBeNull();
    attachment.release();
    expect(viewer.views.map((view) => view.disposed)).toEqual([1]);
  });

  it("says why the viewer can't show it: over the budget, or a model it can't read", async () => {
    installFakeShell().handlers.read_picked = () => new ArrayBuffer(4096);
    const big = model(11 * 1024 * 1024);
    await showPreview(big);
    expect([caption(big).className, caption(big).textContent]).toEqual(['small warn-text', "The app's 3D viewer can't show this model: over the 10 MB limit"]);
    expect(viewer.views).toHaveLength(0);

    viewer.state.load = () => Promise.reject(new Error('not a glTF file'));
    const broken = model();
    await showPreview(broken);
    expect(caption(broken).textContent).toBe("The app's 3D viewer can't show this model: not a glTF file");
    expect(broken.preview.querySelector('canvas')).toBeNull();
    expect(viewer.views.map((view) => view.disposed)).toEqual([1]);
    expect(broken.thumbnail).toBeNull();
  });

  it('removed while the model loads, leaves no view behind and no caption on the old box', async () => {
    installFakeShell().handlers.read_picked = () => new ArrayBuffer(4096);
    const loading = deferred<unknown>();
    viewer.state.load = () => loading.promise;
    const attachment = model();
    const shown = showPreview(attachment);
    await vi.waitFor(() => expect(viewer.views).toHaveLength(1));
    attachment.release();
    loading.resolve({ triangles: 3 });
    await shown;
    expect(viewer.views[0]!.disposed).toBe(1);
    expect(caption(attachment).textContent).toBe('Building the 3D preview…');
    expect(attachment.thumbnail).toBeNull();
  });
});
