// The route `editprofile`: name, bio and photo. Save is offered only once the profile has loaded
// and something differs from it.
import { errorText } from '../../node/errors';
import type { Profile, ProfileFields } from '../../node/types';
import { app } from '../../state/app';
import { el, fill } from '../../ui/dom';
import { setStatus } from '../../ui/status';
import { showToast } from '../../ui/toast';
import { navigate } from '../../shell/navigation';
import { pageHead } from '../../shell/page-head';
import { registerRoute, type RouteOf } from '../../shell/routes';
import { photoFromFile, pickPhoto } from './photo';

export const BIO_LIMIT = 300;

type Field = keyof ProfileFields;
const FIELDS: readonly Field[] = ['first_name', 'last_name', 'bio'];

/** True when a photo waits or a trimmed field differs from the loaded profile (missing counts as empty). */
export function profileChanged(loaded: Profile | null, typed: Record<Field, string>, photoPending: boolean): boolean {
  if (photoPending) return true;
  if (!loaded) return false;
  return FIELDS.some((field) => typed[field].trim() !== (loaded[field] ?? '').trim());
}

function initial(user: string): string {
  return (Array.from(user)[0] ?? '?').toUpperCase();
}

function showAvatar(avatar: HTMLElement, url: string, user: string): void {
  if (url) fill(avatar, el('img', { src: url, alt: '' }));
  else fill(avatar, initial(user));
}

/** The edit form of one opening of the route: the pending photo, its preview and the loaded profile. */
class ProfileEditor {
  private photo: Blob | null = null;
  private preview = '';
  private loaded: Profile | null = null;
  /** True while a save runs: typing must not offer a second one. */
  private saving = false;
  private readonly avatar: HTMLElement;
  private readonly inputs: Record<Field, HTMLInputElement | HTMLTextAreaElement> = {
    first_name: el('input', { placeholder: 'First name', maxlength: 60, autocomplete: 'given-name' }),
    last_name: el('input', { placeholder: 'Last name', maxlength: 60, autocomplete: 'family-name' }),
    bio: el('textarea', { placeholder: 'Tell people about yourself and what you create', maxlength: BIO_LIMIT, rows: 4 }),
  };
  private readonly counter = el('div.small.muted', { style: 'text-align: right' });
  readonly saveButtons = [el('button.btn.small', { type: 'button' }, 'Save'), el('button.btn', { type: 'button' }, 'Save')];
  private readonly status = el('div.small');

  constructor(private readonly user: string, private readonly signal: AbortSignal) {
    this.avatar = el('div.avatar.big.edit-photo', initial(user));
    for (const input of Object.values(this.inputs)) input.addEventListener('input', () => this.update());
    for (const button of this.saveButtons) button.addEventListener('click', () => void this.save());
  }

  element(): HTMLElement {
    return el('div.page.profile-form',
      el('div.row',
        this.avatar,
        el('div',
          el('button.btn.secondary.small', { type: 'button', onclick: () => void this.changePhoto() }, 'Change photo'),
          el('div.small.muted', 'A square from the middle of the picture is used.'))),
      el('label', 'Name'),
      el('div.row', this.inputs.first_name, this.inputs.last_name),
      el('label', 'Bio'),
      this.inputs.bio,
      this.counter,
      el('div.small.muted', `@${this.user} can't be changed.`),
      this.saveButtons[1],
      this.status);
  }

  private typed(): Record<Field, string> {
    return { first_name: this.inputs.first_name.value, last_name: this.inputs.last_name.value, bio: this.inputs.bio.value };
  }

  update(): void {
    this.counter.textContent = `${this.inputs.bio.value.length} / ${BIO_LIMIT}`;
    const allowed = this.loaded !== null && profileChanged(this.loaded, this.typed(), this.photo !== null);
    for (const button of this.saveButtons) button.disabled = this.saving || !allowed;
  }

  load(): void {
    const client = app().client;
    client.me(this.signal).then(
      (profile) => {
        if (this.signal.aborted) return;
        this.loaded = profile;
        for (const field of FIELDS) this.inputs[field].value = profile?.[field] ?? '';
        if (!this.photo) showAvatar(this.avatar, client.media(profile?.avatar), this.user);
        this.update();
      },
      (error: unknown) => {
        if (!this.signal.aborted) setStatus(this.status, `Couldn't load your profile: ${errorText(error)}`, 'error');
      },
    );
  }

  private async changePhoto(): Promise<void> {
    try {
      const picked = await pickPhoto();
      if (!picked || this.signal.aborted) return;
      const prepared = await photoFromFile(picked);
      if (this.signal.aborted) return;
      this.photo = prepared;
      if (this.preview) URL.revokeObjectURL(this.preview);
      this.preview = URL.createObjectURL(prepared);
      showAvatar(this.avatar, this.preview, this.user);
      this.update();
    } catch (error) {
      if (!this.signal.aborted) showToast(errorText(error), true);
    }
  }

  private async save(): Promise<void> {
    if (!this.loaded || this.saving) return;
    const { client, state } = app();
    const login = state.loginSignal;
    this.saving = true;
    this.update();
    setStatus(this.status, 'Saving…', 'muted');
    try {
      const photo = this.photo;
      if (photo) {
        await client.uploadAvatar(photo, 'avatar.jpg');
        // A photo picked while this one was sent still waits for the next save.
        if (this.photo === photo) this.photo = null;
      }
      const fields = this.typed();
      this.loaded = (await client.updateProfile({
        first_name: fields.first_name.trim(), last_name: fields.last_name.trim(), bio: fields.bio.trim(),
      })) ?? this.loaded;
      state.noteAvatar(this.loaded?.avatar, login);
      showToast('Profile saved');
      // The user may have gone elsewhere meanwhile: they are told, but stay where they are.
      if (!this.signal.aborted) navigate({ name: 'feed', src: 'mine' }, { replace: true });
    } catch (error) {
      if (this.signal.aborted) showToast(errorText(error), true);
      else setStatus(this.status, errorText(error), 'error');
    } finally {
      this.saving = false;
      if (!this.signal.aborted) this.update();
    }
  }

  dispose(): void {
    if (this.preview) URL.revokeObjectURL(this.preview);
  }
}

function renderEditProfile(_route: RouteOf<'editprofile'>, screen: HTMLDivElement, signal: AbortSignal): () => void {
  const state = app().state;
  if (!state.loggedIn) {
    navigate({ name: 'login', back: { name: 'editprofile' } }, { replace: true });
    return () => {};
  }
  const editor = new ProfileEditor(state.user, signal);
  fill(screen, pageHead('Edit profile', editor.saveButtons[0]), editor.element());
  editor.update();
  editor.load();
  return () => editor.dispose();
}

registerRoute('editprofile', renderEditProfile);
