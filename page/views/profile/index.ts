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

function renderEditProfile(_route: RouteOf<'editprofile'>, screen: HTMLDivElement, signal: AbortSignal): () => void {
  const { client, state } = app();
  if (!state.loggedIn) {
    navigate({ name: 'login', back: { name: 'editprofile' } }, { replace: true });
    return () => {};
  }
  const user = state.user;
  let photo: Blob | null = null;
  let preview = '';
  let loaded: Profile | null = null;

  const avatar = el('div.avatar.big.edit-photo', initial(user));
  const inputs: Record<Field, HTMLInputElement | HTMLTextAreaElement> = {
    first_name: el('input', { placeholder: 'First name', maxlength: 60, autocomplete: 'given-name' }),
    last_name: el('input', { placeholder: 'Last name', maxlength: 60, autocomplete: 'family-name' }),
    bio: el('textarea', { placeholder: 'Tell people about yourself and what you create', maxlength: BIO_LIMIT, rows: 4 }),
  };
  const counter = el('div.small.muted', { style: 'text-align: right' });
  const saveButtons = [el('button.btn.small', { type: 'button' }, 'Save'), el('button.btn', { type: 'button' }, 'Save')];
  const status = el('div.small');

  const typed = () => ({ first_name: inputs.first_name.value, last_name: inputs.last_name.value, bio: inputs.bio.value });
  const update = () => {
    counter.textContent = `${inputs.bio.value.length} / ${BIO_LIMIT}`;
    const allowed = loaded !== null && profileChanged(loaded, typed(), photo !== null);
    for (const button of saveButtons) button.disabled = !allowed;
  };

  const changePhoto = async () => {
    try {
      const picked = await pickPhoto();
      if (!picked || signal.aborted) return;
      const prepared = await photoFromFile(picked);
      if (signal.aborted) return;
      photo = prepared;
      if (preview) URL.revokeObjectURL(preview);
      preview = URL.createObjectURL(prepared);
      showAvatar(avatar, preview, user);
      update();
    } catch (error) {
      if (!signal.aborted) showToast(errorText(error), true);
    }
  };

  const save = async () => {
    if (!loaded) return;
    for (const button of saveButtons) button.disabled = true;
    setStatus(status, 'Saving…', 'muted');
    try {
      if (photo) {
        await client.uploadAvatar(photo, 'avatar.jpg');
        photo = null;
      }
      const fields = typed();
      loaded = (await client.updateProfile({
        first_name: fields.first_name.trim(), last_name: fields.last_name.trim(), bio: fields.bio.trim(),
      })) ?? loaded;
      // The user may have gone elsewhere meanwhile: the save is done, but they stay where they are.
      if (signal.aborted) return;
      showToast('Profile saved');
      navigate({ name: 'feed', src: 'mine' }, { replace: true });
    } catch (error) {
      if (signal.aborted) return;
      setStatus(status, errorText(error), 'error');
      update();
    }
  };

  for (const input of Object.values(inputs)) input.addEventListener('input', update);
  for (const button of saveButtons) button.addEventListener('click', () => void save());
  fill(screen,
    pageHead('Edit profile', saveButtons[0]),
    el('div.page.profile-form',
      el('div.row',
        avatar,
        el('div',
          el('button.btn.secondary.small', { type: 'button', onclick: () => void changePhoto() }, 'Change photo'),
          el('div.small.muted', 'A square from the middle of the picture is used.'))),
      el('label', 'Name'),
      el('div.row', inputs.first_name, inputs.last_name),
      el('label', 'Bio'),
      inputs.bio,
      counter,
      el('div.small.muted', `@${user} can't be changed.`),
      saveButtons[1],
      status));
  update();

  client.me(signal).then(
    (profile) => {
      if (signal.aborted) return;
      loaded = profile;
      for (const field of FIELDS) inputs[field].value = profile?.[field] ?? '';
      if (!photo) showAvatar(avatar, client.media(profile?.avatar), user);
      update();
    },
    (error: unknown) => {
      if (!signal.aborted) setStatus(status, `Couldn't load your profile: ${errorText(error)}`, 'error');
    },
  );

  return () => {
    if (preview) URL.revokeObjectURL(preview);
  };
}

registerRoute('editprofile', renderEditProfile);
