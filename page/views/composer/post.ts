// The composer (route "post"): one post, a text with an optional file, optionally exclusive. The
// upload itself belongs to the page (upload-status.ts), so leaving does not lose it.
import { forgetPicked, oneDriveMissing, pickFile, type PickedFile } from '../../native/files';
import { IN_SHELL, IS_ANDROID } from '../../native/flags';
import { NodeError, errorText } from '../../node/errors';
import { firstLine } from '../../node/seed';
import type { UploadRecord } from '../../node/types';
import { goBack, navigate } from '../../shell/navigation';
import { promptPhoneVerification } from '../../shell/posting-gate';
import type { RouteOf } from '../../shell/routes';
import { app } from '../../state/app';
import { collectEarnings } from '../../state/earnings';
import { coinBurst } from '../../ui/burst';
import { el, fill } from '../../ui/dom';
import { formatBytes } from '../../ui/format';
import { showToast } from '../../ui/toast';
import { Attachment, attachmentLine, judge, showPreview } from './attachment';
import { clearDraft, loadDraft, saveDraft } from './draft';
import { exclusiveBox, type ExclusiveKind } from './exclusive-box';
import { shortDuration } from './batch-run';
import { oneDriveTip } from './onedrive-tip';
import { postedHeadline, showPosted } from './posted';
import { baseName, isCancelMessage, isCloudError, isZipFile } from './rules';
import {
  composerBusy, composerUpload, startComposerUpload, type ComposerUpload, type Outcome, type UploadWatcher,
} from './upload-status';

const TITLE_MAX = 300;

/** How long after the composer is built the route's pick dialog opens. */
export const PICK_DELAY_MS = 50;

function progressText(upload: ComposerUpload): string {
  if (upload.stage === 'thumbnail') return 'Making the thumbnail…';
  // A text post, or a file whose size is not known yet: no "0 B of 0 B".
  if (upload.total <= 0) return 'Starting the upload…';
  const bytes = `Uploading ${formatBytes(upload.sent)} of ${formatBytes(upload.total)}`;
  const left = upload.secondsLeft;
  if (left === null) return `${bytes} · ${upload.percent}%`;
  return `${bytes} · ${upload.percent}% · ${formatBytes(upload.rate)}/s · about ${shortDuration(left)} left`;
}

/** Tells a user who left the composer how the upload ended. */
function tellAway(user: string, node: string) {
  return (outcome: Outcome, upload: ComposerUpload) => {
    if (upload.job.file) forgetPicked(upload.job.file.id);
    if ('result' in outcome) {
      clearDraft(user, node);
      showToast(postedHeadline(outcome.attempts));
      const bonus = outcome.result.first_post_bonus;
      if (bonus) {
        coinBurst(bonus, 'First post bonus!');
        void collectEarnings(app().state).catch(() => {});
      }
      return;
    }
    const message = errorText(outcome.error);
    showToast(message, !isCancelMessage(message));
    if (outcome.error instanceof NodeError && outcome.error.status === 403 && /phone/i.test(message)) {
      void promptPhoneVerification(message);
    }
  };
}

export function renderPost(route: RouteOf<'post'>, screen: HTMLDivElement, signal: AbortSignal): () => void {
  const { state } = app();
  const user = state.user;
  const node = state.node;
  const draft = loadDraft(user, node);
  let attachment: Attachment | null = null;
  let releasePosted: () => void = () => {};

  const title = el('input', { type: 'text', maxLength: TITLE_MAX, placeholder: 'Title (optional for text)', value: draft.title });
  const text = el('textarea', { maxLength: 5000, rows: 6, placeholder: "What's on your mind?" });
  // The feed's quick box always passes its text, empty or not: an empty one keeps the draft's.
  text.value = route.text || draft.text;
  const area = el('div.attachment', { hidden: true });
  const exclusive = exclusiveBox(draft, () => changed());
  const headPost = el('button.btn.small', { type: 'button', onclick: () => post() }, 'Post');
  const bigPost = el('button.btn.block.post-button', { type: 'button', dataset: { send: '' }, onclick: () => post() }, 'Post');
  const bar = el('div');
  const progress = el('div.progress.stepped', bar);
  const progressLine = el('div.small.muted.progress-text');
  const cancel = el('button.btn.secondary.small', { type: 'button', onclick: () => composerUpload()?.cancel() }, 'Cancel upload');
  const uploadBox = el('div.upload', { hidden: true }, progress, el('div.row', el('span.grow', progressLine), cancel));
  const result = el('div.result');
  const followUps = el('div.row.follow-ups');
  const shareNotes = el('div.small.share-notes');

  const save = () => saveDraft(user, node, { title: title.value, text: text.value, ...exclusive.read() });

  function kind(): ExclusiveKind {
    if (!attachment) return 'text';
    if (attachment.isVideo) return 'video';
    return isZipFile(attachment.file) ? 'download' : 'none';
  }

  function controls(): void {
    const busy = composerBusy();
    const ready = (text.value.trim() !== '' || attachment !== null) && !attachment?.tooBig && !busy;
    headPost.disabled = bigPost.disabled = !ready;
    exclusive.update(kind(), busy);
    const remove = area.querySelector<HTMLButtonElement>('.attached button');
    if (remove) remove.disabled = busy;
  }

  function changed(): void {
    controls();
    save();
  }

  function remove(): void {
    if (attachment) {
      if (IN_SHELL) forgetPicked(attachment.file.id);
      attachment.release();
      attachment = null;
    }
    fill(area);
    area.hidden = true;
    controls();
  }

  async function attach(file: PickedFile): Promise<Attachment> {
    remove();
    // Set through .value, which the field's maxLength doesn't hold to.
    if (title.value === '' && text.value === '') title.value = baseName(file.name).slice(0, TITLE_MAX);
    const current = new Attachment(file);
    attachment = current;
    fill(area, attachmentLine(current, remove), current.notes, current.preview);
    area.hidden = false;
    changed();
    await judge(current, controls);
    if (!current.gone) await showPreview(current);
    return current;
  }

  async function pick(kindOf: 'media' | 'file', button: HTMLButtonElement): Promise<void> {
    if (!IN_SHELL) return showToast('Picking files needs the desktop app.', true);
    if (composerBusy()) return showToast('Wait for the current upload to finish, or cancel it.');
    if (button.disabled) return;
    const label = button.textContent;
    button.disabled = true;
    button.textContent = 'Opening…';
    let file: PickedFile | null = null;
    try {
      file = await pickFile(kindOf);
    } catch {
      file = null;
    } finally {
      button.disabled = false;
      button.textContent = label;
    }
    if (!file) return;
    if (signal.aborted) return forgetPicked(file.id);
    const picked = attach(file);
    if (!file.online_only || !(await oneDriveMissing([file.id]))) return;
    const current = await picked;
    if (!current.gone && !signal.aborted) area.prepend(oneDriveTip(signal));
  }

  function drawProgress(upload: ComposerUpload): void {
    uploadBox.hidden = false;
    bar.style.width = `${upload.total > 0 ? (upload.sent / upload.total) * 100 : 0}%`;
    progressLine.textContent = progressText(upload);
  }

  async function failed(error: unknown, file: PickedFile | null): Promise<void> {
    const message = errorText(error);
    const line = el(isCancelMessage(message) ? 'div.muted' : 'div.danger', message);
    fill(result, line);
    if (error instanceof NodeError && error.status === 403 && /phone/i.test(message)) void promptPhoneVerification(message);
    if (!file || !isCloudError(message) || !(await oneDriveMissing([file.id]))) return;
    // A newer post may have cleared this failure meanwhile.
    if (!signal.aborted && line.isConnected) result.append(oneDriveTip(signal));
  }

  function ended(outcome: Outcome, upload: ComposerUpload): void {
    const file = upload.job.file;
    uploadBox.hidden = true;
    progressLine.textContent = '';
    if ('result' in outcome) {
      releasePosted();
      releasePosted = showPosted(outcome.result, outcome.attempts, upload.job.targets, { result, buttons: followUps, notes: shareNotes });
      if (attachment?.file.id === file?.id) remove();
      else if (file) forgetPicked(file.id);
      title.value = text.value = '';
      exclusive.clear();
      clearDraft(user, node);
    } else {
      // The attachment stays for another try; a file this view no longer shows (the upload began
      // before the user left and came back) has nothing to keep it for.
      if (file && attachment?.file.id !== file.id) forgetPicked(file.id);
      void failed(outcome.error, file);
    }
    controls();
  }

  const watcher: UploadWatcher = {
    progress: drawProgress,
    done(outcome, upload) {
      if (signal.aborted) return false;
      ended(outcome, upload);
      return true;
    },
  };

  function post(): void {
    const body = text.value.trim();
    if (composerBusy() || (!body && !attachment) || attachment?.tooBig) return;
    const posted = attachment;
    const file = posted?.file ?? null;
    const choice = exclusive.read();
    const record = (thumbnail: Uint8Array | null): UploadRecord => ({
      fileId: file?.id,
      text: file ? undefined : body,
      title: title.value.trim() || (file ? baseName(file.name) : firstLine(body)),
      description: body,
      tags: '',
      exclusive: choice.exclusive,
      teaserSeconds: posted?.isVideo ? choice.teaserSeconds : undefined,
      thumbnail: thumbnail ?? undefined,
    });
    fill(result);
    fill(followUps);
    fill(shareNotes);
    void startComposerUpload({ file, targets: choice.targets, thumbnail: posted?.thumbnail ?? null, record },
      watcher, tellAway(user, node));
    const running = composerUpload();
    if (running) drawProgress(running);
    controls();
  }

  const mediaButton = el('button.btn.secondary', { type: 'button' }, '⊕ Photo or video');
  const fileButton = el('button.btn.secondary', { type: 'button' }, '✧ 3D model, audio or other file');
  mediaButton.onclick = () => void pick('media', mediaButton);
  fileButton.onclick = () => void pick('file', fileButton);
  title.oninput = text.oninput = changed;

  fill(screen, el('div.composer',
    el('div.pagehead.row',
      el('button.iconbtn', { type: 'button', onclick: () => goBack(), 'aria-label': 'Back' }, '←'),
      el('h2.grow', 'New post'),
      IN_SHELL && !IS_ANDROID
        ? el('button.btn.secondary.small', { type: 'button', title: 'Upload many videos at once, from a folder', onclick: () => navigate({ name: 'batch' }) }, 'Batch upload')
        : null,
      headPost),
    el('div.page.stack',
      el('label', 'Title'), title,
      el('label', 'Text'), text,
      el('div.small.muted', 'Add to your post (optional).'),
      el('div.row', mediaButton, fileButton),
      area,
      exclusive.element,
      bigPost,
      uploadBox,
      result,
      followUps,
      shareNotes)));

  const running = composerUpload();
  if (running) {
    running.watcher = watcher;
    drawProgress(running);
  }
  controls();

  if (route.pick) {
    const timer = setTimeout(() => void pick(route.pick!, route.pick === 'media' ? mediaButton : fileButton), PICK_DELAY_MS);
    signal.addEventListener('abort', () => clearTimeout(timer), { once: true });
  } else {
    (route.text ? text : title).focus();
  }

  return () => {
    attachment?.release();
    attachment = null;
    releasePosted();
    const upload = composerUpload();
    if (upload?.watcher === watcher) upload.watcher = null;
  };
}
