// The file attached to a post: its line with name and size, the verdict on it, its preview and the
// way its thumbnail will be made. Everything it sets up is its own and goes with `release`; work
// that resumes after an await checks `gone`, so a file removed or replaced meanwhile never gets the
// preview or thumbnail meant for another one.
import { readPicked, videoInfo, type PickedFile } from '../../native/files';
import { errorText } from '../../node/errors';
import { el, fill } from '../../ui/dom';
import { formatBytes } from '../../ui/format';
import { registerPlayer, releasePlayer } from '../../ui/players';
import { loadViewer } from '../../viewer/loader';
import type { ModelView } from '../../viewer/model-view';
import {
  IMAGE_PREVIEW_MAX_BYTES, POST_LIMIT_BYTES, PREVIEW_MAX_BYTES, checkVideo, isImageFile, isModelFile, isVideoFile, otherFileTooBig,
  tooBigNote, type VideoCheck,
} from './rules';
import {
  MODEL_QUALITY, PHOTO_QUALITY, THUMBNAIL_MAX_SIDE, blobBytes, canvasThumbnail, frameThumbnail, type ThumbnailMaker,
} from './thumbnail';

export class Attachment {
  readonly file: PickedFile;
  verdict: VideoCheck | null = null;
  thumbnail: ThumbnailMaker | null = null;
  readonly notes = el('div.notes');
  readonly preview = el('div.preview');
  private released = false;
  private url = '';
  private player: HTMLVideoElement | null = null;
  private model: ModelView | null = null;

  constructor(file: PickedFile) {
    this.file = file;
  }

  /** True once the file was removed, replaced or its composer left. */
  get gone(): boolean {
    return this.released;
  }

  get isVideo(): boolean {
    return isVideoFile(this.file);
  }

  /**
   * Over what the node takes: nothing to post until another file is attached. A video over the post
   * limit counts as too big until its verdict says the node can optimise it.
   */
  get tooBig(): boolean {
    if (this.isVideo) return this.verdict === null ? this.file.size > POST_LIMIT_BYTES : !this.verdict.ok;
    return otherFileTooBig(this.file);
  }

  objectUrl(bytes: Uint8Array): string {
    URL.revokeObjectURL(this.url);
    this.url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: this.file.mime }));
    return this.url;
  }

  keepPlayer(player: HTMLVideoElement): void {
    registerPlayer(player);
    this.player = player;
  }

  keepModel(view: ModelView): void {
    this.model = view;
  }

  dropModel(): void {
    this.model?.dispose();
    this.model = null;
  }

  /** Gives back the player, the 3D view and the preview's memory. */
  release(): void {
    this.released = true;
    if (this.player) releasePlayer(this.player);
    this.player = null;
    this.dropModel();
    URL.revokeObjectURL(this.url);
    this.url = '';
    this.thumbnail = null;
  }
}

/** The verdict and notes; `changed` redraws the controls that follow them. */
export async function judge(attachment: Attachment, changed: () => void): Promise<void> {
  const verdict = attachment.isVideo ? await checkVideo(attachment.file, videoInfo) : { ok: true, note: '' };
  if (attachment.gone) return;
  attachment.verdict = verdict;
  const { file } = attachment;
  let note: HTMLElement | null = null;
  if (!verdict.ok) note = el('div.tip', verdict.note);
  else if (verdict.note) note = el('div.small.muted', verdict.note);
  else if (attachment.tooBig) note = el('div.small.danger', tooBigNote(file));
  else if (attachment.isVideo && file.size >= PREVIEW_MAX_BYTES) {
    note = el('div.small.muted', 'A big video: no preview here, and QAV makes its thumbnail after it\'s posted. Uploading a big video takes a while on a slow connection: keep the app open until it\'s done.');
  }
  fill(attachment.notes, note);
  changed();
}

async function imagePreview(attachment: Attachment): Promise<void> {
  const bytes = await readPicked(attachment.file.id, IMAGE_PREVIEW_MAX_BYTES);
  if (attachment.gone) return;
  const image = el('img', { alt: '', style: 'max-height: 280px; max-width: 100%' });
  image.src = attachment.objectUrl(bytes);
  fill(attachment.preview, image);
  attachment.thumbnail = () => canvasThumbnail(image, image.naturalWidth, image.naturalHeight, PHOTO_QUALITY);
}

async function videoPreview(attachment: Attachment): Promise<void> {
  const bytes = await readPicked(attachment.file.id, PREVIEW_MAX_BYTES);
  if (attachment.gone) return;
  const player = el('video', { muted: true, controls: true, preload: 'auto', playsInline: true });
  attachment.keepPlayer(player);
  player.src = attachment.objectUrl(bytes);
  fill(attachment.preview, player);
  attachment.thumbnail = () => frameThumbnail(player);
}

// The view's picture is as big as its box on screen: scaled down like every other thumbnail.
async function modelThumbnail(snapshot: Blob): Promise<Uint8Array | null> {
  const picture = await createImageBitmap(snapshot);
  try {
    if (Math.max(picture.width, picture.height) <= THUMBNAIL_MAX_SIDE) return await blobBytes(snapshot);
    return await canvasThumbnail(picture, picture.width, picture.height, MODEL_QUALITY);
  } finally {
    picture.close();
  }
}

async function modelPreview(attachment: Attachment): Promise<void> {
  const box = el('div.model-box');
  const note = el('div.small.muted', 'Building the 3D preview…');
  fill(attachment.preview, box, note);
  try {
    const viewer = await loadViewer();
    if (attachment.gone) return;
    const limit = viewer.BUDGET.bytes;
    if (attachment.file.size > limit) throw new Error(`over the ${limit / 1048576} MB limit`);
    const bytes = await readPicked(attachment.file.id, limit);
    if (attachment.gone) return;
    const view = new viewer.ModelView(box);
    attachment.keepModel(view);
    const model = await view.loadBytes(bytes);
    if (attachment.gone) return;
    const animated = model.animation ? `, animated (${model.animation})` : '';
    note.textContent = `${model.triangles.toLocaleString()} triangles${animated}. Drag to turn it; the thumbnail is the view when you post.`;
    attachment.thumbnail = async () => modelThumbnail(await view.snapshot(MODEL_QUALITY));
  } catch (error) {
    if (attachment.gone) return;
    attachment.dropModel();
    box.remove();
    note.className = 'small warn-text';
    note.textContent = `The app's 3D viewer can't show this model: ${errorText(error)}`;
  }
}

/** Shows what can be shown of the file and sets how its thumbnail is made; failures leave it out. */
export async function showPreview(attachment: Attachment): Promise<void> {
  const { file } = attachment;
  try {
    if (isImageFile(file) && file.size < IMAGE_PREVIEW_MAX_BYTES) await imagePreview(attachment);
    else if (isVideoFile(file) && file.size < PREVIEW_MAX_BYTES) await videoPreview(attachment);
    else if (isModelFile(file)) await modelPreview(attachment);
  } catch {
    // No preview; the node makes the thumbnail.
  }
}

/** The attachment's line: name, size and a Remove button. */
export function attachmentLine(attachment: Attachment, remove: () => void): HTMLElement {
  return el('div.row.attached',
    el('span.grow', `${attachment.file.name} · ${formatBytes(attachment.file.size)}`),
    el('button.btn.secondary.small', { type: 'button', onclick: remove }, 'Remove'));
}
