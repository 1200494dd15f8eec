// @vitest-environment happy-dom
// The wallet view against answers the test gives: the send checks, a transfer whose answer never
// came, forms that survive re-renders, stale balances, wallets added by id, backups and imports.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NodeError } from '../../../../page/node/errors';
import { parseCents } from '../../../../page/ui/format';
import { showRoute } from '../../../../page/shell/navigation';
import { verifiedHook } from '../../../../page/shell/verification';
import { app } from '../../../../page/state/app';
import '../../../../page/views/wallet';
import {
  BAD_AMOUNT, NO_ANSWER_FOUND, NO_ANSWER_LEFT, NO_RECIPIENT, OWN_WALLET, STILL_SENDING, sendProblem,
} from '../../../../page/views/wallet/send';
import { backupProblem, backupStamp } from '../../../../page/views/wallet/backup';
import { importedText } from '../../../../page/views/wallet/restore';
import { buttonNamed, flush, shownWithNode, type NodeRequest } from '../../shown-with-node';

const native = vi.hoisted(() => ({ pick: vi.fn(), read: vi.fn(), forget: vi.fn(), save: vi.fn() }));
vi.mock('../../../../page/native/flags', () => ({ IN_SHELL: true, IS_ANDROID: false }));
vi.mock('../../../../page/native/files', () => ({
  pickFile: native.pick, readPicked: native.read, forgetPicked: native.forget, saveText: native.save,
}));

const node = shownWithNode();
beforeEach(() => Object.values(native).forEach((mock) => mock.mockReset()));
const { state } = app();
const box = (selector: string) => node.centre().querySelector<HTMLElement>(selector)!;
const choice = () => node.centre().querySelector<HTMLSelectElement>('select.wallet-choice')!;
function choose(id: string) {
  choice().value = id;
  choice().dispatchEvent(new Event('change'));
}
const field = (root: HTMLElement, placeholder: string) => root.querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`)!;
const sheetButton = (name: RegExp) => buttonNamed(document.querySelector('.sheet')!, name);

const tx = (fields: Record<string, unknown>) =>
  ({ sender: 'w-ann', recipient: 'w-bob', amount_cents: 250, reason: 'tip', tx_type: 'TRANSFER', timestamp: new Date().toISOString(), ...fields });

function wallets(...ids: string[]) {
  for (const id of ids) state.rememberWallet(id, id);
  state.markBackedUp();
}

function fillSend(to: string, amount: string, note = '') {
  const send = box('.send');
  field(send, 'recipient wallet ID').value = to;
  field(send, 'e.g. 2.50').value = amount;
  field(send, 'optional note, e.g. tip').value = note;
  buttonNamed(send, 'Send').click();
}

describe('send checks', () => {
  it.each([
    ['2.50', 250], ['2.5', 250], [' 12 ', 1200], ['.5', 50],
    ['0.001', null], ['2.505', null], ['0', null], ['0.00', null], ['12345678901234.5', null], ['-1', null], ['1e3', null],
  ])('amount %j is %s cents', (text, cents) => {
    expect(parseCents(text)).toBe(cents);
    expect(sendProblem('w-bob', 'w-ann', parseCents(text))).toBe(cents === null ? BAD_AMOUNT : null);
  });

  it('asks for a recipient first, then refuses the wallet itself', () => {
    expect(sendProblem('', 'w-ann', null)).toBe(NO_RECIPIENT);
    expect(sendProblem('w-ann', 'w-ann', 250)).toBe(OWN_WALLET);
  });

  it('trims the recipient before comparing and never asks the node about a refused form', async () => {
    wallets('w-ann');
    showRoute({ name: 'wallet' });
    fillSend('  w-ann ', '2.50');
    await flush();
    expect(box('.send .status').textContent).toBe(OWN_WALLET);
    expect(node.sent.some((r) => r.key === 'POST /transactions/create')).toBe(false);
  });
});

describe('a transfer without an answer', () => {
  /** A node that makes every transfer, loses the answer to the first `lost`, and hides them from the first `hiddenLooks` history reads after a transfer. */
  function ledger(lost: number, hiddenLooks = 0, earlier: object[] = []) {
    const made: NodeRequest[] = [];
    const history: object[] = [...earlier];
    let looks = 0;
    node.answer((request) => {
      if (request.key === 'POST /transactions/create') {
        made.push(request);
        history.unshift(tx({ id: `t${made.length}`, tx_hash: `hash${made.length}`, reason: JSON.parse(request.body).reason }));
        return made.length <= lost ? new TypeError('timed out') : { tx_hash: `hash${made.length}` };
      }
      if (request.key === 'GET /transactions/history') return { transactions: made.length > 0 && ++looks <= hiddenLooks ? earlier : history };
      return { id: 'w-ann', balance_cents: 1000 };
    });
    return made;
  }

  async function sendConfirmed(to = 'w-bob', amount = '2.50', note = 'tip') {
    fillSend(to, amount, note);
    await flush();
    sheetButton(/^Send 2.50 QAV$/).click();
    await flush();
  }

  it('is found in the history and reported as sent, without sending it again', async () => {
    wallets('w-ann');
    const made = ledger(1);
    showRoute({ name: 'wallet' });
    await sendConfirmed('w-bob', '2.50', ' tip ');
    expect(made).toHaveLength(1);
    expect(node.toast()).toBe('Sent 2.50 QAV (tx hash1).');
  });

  it('not yet in the history: says so, and the same Send checks the history again instead of paying twice', async () => {
    wallets('w-ann');
    const made = ledger(1, 1);
    showRoute({ name: 'wallet' });
    await sendConfirmed();
    expect(box('.send .status').textContent).toBe(NO_ANSWER_FOUND);
    buttonNamed(box('.send'), 'Send').click();
    await flush();
    expect(document.querySelector('.sheet')).toBeNull();
    expect(made).toHaveLength(1);
    expect(node.toast()).toBe('Sent 2.50 QAV (tx hash1).');
  });

  it('an equal transfer made earlier is not taken for the one whose answer was lost', async () => {
    wallets('w-ann');
    ledger(1, 1, [tx({ id: 't0', tx_hash: 'earlier' })]);
    showRoute({ name: 'wallet' });
    await sendConfirmed();
    expect(box('.send .status').textContent).toBe(NO_ANSWER_FOUND);
    expect(node.toast()).not.toMatch(/^Sent/);
  });

  it('a different transfer after a lost answer is sent as usual (a cancelled one changes nothing), and the lost one is still looked for before it is sent again', async () => {
    wallets('w-ann');
    const made = ledger(1, 1);
    showRoute({ name: 'wallet' });
    await sendConfirmed();
    expect(box('.send .status').textContent).toBe(NO_ANSWER_FOUND);
    fillSend('w-bob', '2.50', 'another tip');
    await flush();
    sheetButton(/^Cancel$/).click();
    await flush();
    expect(box('.send .status').textContent).toBe(NO_ANSWER_FOUND);
    buttonNamed(box('.send'), 'Send').click();
    await flush();
    sheetButton(/^Send/).click();
    await flush();
    expect(made).toHaveLength(2);
    fillSend('w-bob', '2.50', 'tip');
    await flush();
    expect(document.querySelector('.sheet')).toBeNull();
    expect(made).toHaveLength(2);
    expect(node.toast()).toBe('Sent 2.50 QAV (tx hash1).');
  });

  /** A node that makes the transfer at once but answers it only when the test settles the promise returned. */
  function heldTransfer() {
    wallets('w-ann');
    const answer = node.later<object>();
    const history: object[] = [];
    node.answer(({ key }) => {
      if (key === 'GET /transactions/history') return { transactions: history };
      if (key !== 'POST /transactions/create') return { id: 'w-ann', balance_cents: 1000 };
      history.unshift(tx({ id: 't1', tx_hash: 'hash1' }));
      return answer.promise;
    });
    return answer;
  }

  it('lost after the user left: they are told, and back in the view the same Send looks in the history first', async () => {
    const lost = heldTransfer();
    showRoute({ name: 'wallet' });
    await sendConfirmed();
    showRoute({ name: 'feed', src: 'mine' });
    lost.settle(new TypeError('timed out'));
    await flush();
    expect(node.toast()).toBe(NO_ANSWER_LEFT);
    showRoute({ name: 'wallet' });
    fillSend('w-bob', '2.50', 'tip');
    await flush();
    expect(document.querySelector('.sheet')).toBeNull();
    expect(node.sent.filter((r) => r.key === 'POST /transactions/create')).toHaveLength(1);
    expect(node.toast()).toBe('Sent 2.50 QAV (tx hash1).');
  });

  it.each([
    ['answered', { tx_hash: 'hash1' }],
    ['lost', new TypeError('timed out')],
  ])('the same transfer sent again from a new opening while the first is on its way waits for it (%s), and pays once', async (_case, reply) => {
    const first = heldTransfer();
    showRoute({ name: 'wallet' });
    await sendConfirmed();
    showRoute({ name: 'feed', src: 'mine' });
    showRoute({ name: 'wallet' });
    fillSend('w-bob', '2.50', 'tip');
    await flush();
    expect(document.querySelector('.sheet')).toBeNull();
    expect(box('.send .status').textContent).toBe(STILL_SENDING);
    first.settle(reply);
    await flush();
    expect(document.querySelector('.sheet')).toBeNull();
    expect(node.sent.filter((r) => r.key === 'POST /transactions/create')).toHaveLength(1);
    expect(node.toast()).toBe('Sent 2.50 QAV (tx hash1).');
    expect([box('.send .status').textContent, field(box('.send'), 'e.g. 2.50').value]).toEqual(['', '']);
  });

  it('lost while the view is shown, then left during the history check: the user is still told', async () => {
    wallets('w-ann');
    const history = node.later<object>();
    let sent = false;
    node.answer(({ key }) => {
      if (key === 'POST /transactions/create') return (sent = true), new TypeError('timed out');
      if (key === 'GET /transactions/history') return sent ? history.promise : { transactions: [] };
      return {};
    });
    showRoute({ name: 'wallet' });
    await sendConfirmed();
    expect(box('.send .status').textContent).toBe("Checking this wallet's history first…");
    showRoute({ name: 'feed', src: 'mine' });
    history.settle({ transactions: [] });
    await flush();
    expect(node.toast()).toBe(NO_ANSWER_LEFT);
  });

  it.each([
    [{ tx_hash: 'hash1' }, 'Sent 2.50 QAV (tx hash1).'],
    [{ status: 400, body: { detail: 'Insufficient funds.' } }, 'Insufficient funds.'],
  ])('a confirmed transfer is sent even when the user leaves while the history is read first, and its outcome told', async (reply, toast) => {
    wallets('w-ann');
    const history = node.later<object>();
    node.answer(({ key }) => (key === 'GET /transactions/history' ? history.promise : key === 'POST /transactions/create' ? reply : {}));
    showRoute({ name: 'wallet' });
    await sendConfirmed();
    showRoute({ name: 'feed', src: 'mine' });
    history.settle({ transactions: [] });
    await flush();
    expect(node.sent.filter((r) => r.key === 'POST /transactions/create')).toHaveLength(1);
    expect(node.toast()).toBe(toast);
  });
});

describe('drawing the view again', () => {
  it('keeps a send under way, its typed fields and its failure across a re-render', async () => {
    wallets('w-ann');
    const held = node.later<object>();
    node.answer(({ key }) => (key === 'POST /transactions/create' ? held.promise : key === 'GET /transactions/history' ? { transactions: [] } : {}));
    showRoute({ name: 'wallet' });
    fillSend('w-bob', '2.50', 'tip');
    await flush();
    sheetButton(/^Send/).click();
    await flush();
    verifiedHook?.();
    buttonNamed(node.centre(), 'Refresh').click();
    held.settle({ status: 400, body: { detail: 'Insufficient funds.' } });
    await flush();
    const send = box('.send');
    expect(send.querySelector('.status')?.textContent).toBe('Insufficient funds.');
    expect(field(send, 'e.g. 2.50').value).toBe('2.50');
    expect(buttonNamed(send, 'Send').disabled).toBe(false);
  });

  const refusals = [
    { name: 'backup', key: 'POST /wallets/export', reply: { status: 401, body: { detail: 'Invalid credentials' } }, message: 'Wrong password.' },
    { name: 'restore', key: 'POST /wallets/import', reply: { status: 400, body: { detail: 'Wrong backup passphrase.' } }, message: 'Wrong backup passphrase.' },
  ];
  it.each(refusals.flatMap((row) => [{ ...row, left: false }, { ...row, left: true }]))(
    'the $name under way keeps its failure across a re-render, or tells it in a toast once the user left (left: $left)',
    async ({ name, key, reply, message, left }) => {
      wallets('w-ann');
      native.pick.mockResolvedValue({ id: 'f1', name: 'b.json', size: 10, mime: 'application/json' });
      native.read.mockResolvedValue(new TextEncoder().encode('{"sealed":"x"}'));
      const held = node.later<object>();
      node.answer((request) => (request.key === key ? held.promise : { transactions: [] }));
      showRoute({ name: 'wallet' });
      const form = box(`.${name}`);
      for (const input of form.querySelectorAll('input')) input.value = 'long enough phrase';
      form.querySelector('button')!.click();
      await flush();
      verifiedHook?.();
      if (left) showRoute({ name: 'feed', src: 'mine' });
      else buttonNamed(node.centre(), 'Refresh').click();
      held.settle(reply);
      await flush();
      expect(left ? node.toast() : box(`.${name} .status`).textContent).toBe(message);
    });

  it('keeps the typed wallet name, wallet id and recovery password across re-renders', async () => {
    wallets('w-ann');
    node.answer(({ key }) => (key === 'GET /transactions/history' ? { transactions: [] } : {}));
    showRoute({ name: 'wallet' });
    const fields = () => [
      field(box('.wallets'), 'new wallet name (optional)'),
      field(box('.wallets'), 'wallet ID you already own on this node'),
      field(box('.account-recovery'), 'account password'),
    ];
    const typed = ['Savings', 'w-shop', 'secret'];
    fields().forEach((input, n) => (input.value = typed[n]!));
    verifiedHook?.();
    buttonNamed(node.centre(), 'Refresh').click();
    await flush();
    expect(fields().map((input) => input.value)).toEqual(typed);
  });

  it.each([
    ['Create wallet', 'POST /wallets/create'],
    ['Make a new recovery code', 'POST /account/recovery-code'],
    ['Verify an email', 'POST /email/link'],
  ])('%s: the button drawn again while the node answers stays disabled, so the node is asked once', async (name, key) => {
    const held = node.later<object>();
    node.answer((request) => (request.key === key ? held.promise : {}));
    showRoute({ name: 'wallet' });
    field(node.centre(), 'account password').value = 'secret';
    buttonNamed(node.centre(), name).click();
    verifiedHook?.();
    const drawnAgain = buttonNamed(node.centre(), name);
    expect(drawnAgain.disabled).toBe(true);
    drawnAgain.click();
    held.settle({ status: 500, body: { detail: 'Database is down.' } });
    await flush();
    expect(node.sent.filter((r) => r.key === key)).toHaveLength(1);
    expect(buttonNamed(node.centre(), name).disabled).toBe(false);
  });

  it("the send box's message is about the wallet shown: another choice clears it, and a later outcome is toasted", async () => {
    wallets('w-a', 'w-b');
    const held = node.later<object>();
    node.answer(({ key }) => (key === 'POST /transactions/create' ? held.promise : key === 'GET /transactions/history' ? { transactions: [] } : {}));
    showRoute({ name: 'wallet' });
    fillSend('w-bob', 'lots');
    choose('w-b');
    expect(box('.send .status').textContent).toBe('');
    choose('w-a');
    fillSend('w-bob', '2.50');
    await flush();
    sheetButton(/^Send/).click();
    await flush();
    choose('w-b');
    held.settle({ status: 400, body: { detail: 'Insufficient funds.' } });
    await flush();
    expect([box('.send .status').textContent, node.toast()]).toEqual(['', 'Insufficient funds.']);
  });

  it('a slow balance of the wallet left is shown neither under the next one nor celebrated', async () => {
    wallets('w-a', 'w-b');
    state.noteBalance('w-a', 100);
    const slow = node.later<object>();
    node.answer(({ key }) => (key === 'GET /wallets/w-a' ? slow.promise : key === 'GET /wallets/w-b' ? { id: 'w-b', balance_cents: 500 } : { transactions: [] }));
    const burst = vi.spyOn(document.body, 'appendChild');
    showRoute({ name: 'wallet' });
    choose('w-b');
    await flush();
    slow.settle({ id: 'w-a', balance_cents: 900 });
    await flush();
    expect(box('.balance').textContent).toBe('5.00 QAV');
    expect(burst.mock.calls.some(([child]) => (child as HTMLElement).className === 'burst')).toBe(false);
  });
});

describe('wallets', () => {
  const bursts = () => [...document.querySelectorAll('.burst small')].map((caption) => caption.textContent);

  it('a new wallet bursts its welcome grant once, and the grant is no earning on the next drawing', async () => {
    let balance = 0;
    node.answer(({ key }) => {
      if (key === 'POST /wallets/create') {
        balance = 10000;
        return { id: 'w-new', name: 'Default Wallet', qav_balance: 100 };
      }
      if (key === 'GET /wallets/w-new') return { id: 'w-new', balance_cents: balance };
      return { transactions: [] };
    });
    showRoute({ name: 'wallet' });
    expect(node.centre().textContent).toContain("You don't have a wallet on this device yet.");
    buttonNamed(node.centre(), 'Create wallet').click();
    await flush();
    buttonNamed(node.centre(), 'Refresh').click();
    await flush();
    expect(bursts()).toEqual(['Welcome grant']);
    expect(box('.balance').textContent).toBe('100.00 QAV');
    expect(box('.backup h3').textContent).toBe('⚠ Back up your wallet');
  });

  function createHeld() {
    const created = node.later<object>();
    node.answer(({ key }) => (key === 'POST /wallets/create' ? created.promise : key === 'GET /wallets/w-new' ? { id: 'w-new', balance_cents: 100 } : { transactions: [] }));
    showRoute({ name: 'wallet' });
    buttonNamed(node.centre(), 'Create wallet').click();
    return created;
  }

  it('a wallet created while the user left and came back is drawn in the new opening', async () => {
    const created = createHeld();
    showRoute({ name: 'feed', src: 'mine' });
    showRoute({ name: 'wallet' });
    created.settle({ id: 'w-new', name: 'Savings' });
    await flush();
    expect(node.centre().textContent).not.toContain("You don't have a wallet on this device yet.");
    expect([choice().value, buttonNamed(node.centre(), 'Create wallet').disabled]).toEqual(['w-new', false]);
    expect(node.toast()).toBe('Wallet created. Now back it up: see the orange box.');
  });

  it('a wallet created for a login that ended meanwhile is filed under the user who asked', async () => {
    const created = createHeld();
    state.clear();
    await state.begin('bob', 'token-b', false);
    created.settle({ id: 'w-new', name: 'Savings' });
    await flush();
    expect(state.wallets()).toEqual([]);
    expect(state.wallets({ user: 'ann', node: state.node }).map((note) => note.id)).toEqual(['w-new']);
  });

  it('a wallet added by id (under the typed id when the answer has none): its income is not celebrated and it needs no backup of the user', async () => {
    wallets('w-ann');
    let balance = 100;
    node.answer(({ key }) => (key.startsWith('GET /wallets/') ? { name: 'Shop', balance_cents: balance } : { transactions: [] }));
    showRoute({ name: 'wallet' });
    field(box('.wallets'), 'wallet ID you already own on this node').value = ' w-shop ';
    buttonNamed(node.centre(), 'Add by ID').click();
    await flush();
    balance = 5000;
    buttonNamed(node.centre(), 'Refresh').click();
    await flush();
    expect(choice().value).toBe('w-shop');
    expect(bursts()).toEqual([]);
    expect(box('.backup h3').textContent).toBe('✓ Backed up. Export again after adding a wallet.');
  });

  it.each([
    [404, "That wallet isn't on this node."],
    [500, 'The node had a problem (HTTP 500). Try again later.'],
  ])('Add by ID answered %i says %s', async (status, message) => {
    node.answer(() => ({ status, body: {} }));
    showRoute({ name: 'wallet' });
    field(box('.wallets'), 'wallet ID you already own on this node').value = 'w-x';
    buttonNamed(node.centre(), 'Add by ID').click();
    await flush();
    expect(node.toast()).toBe(message);
    expect(state.wallets()).toEqual([]);
  });
});

describe('backups', () => {
  it.each([
    ['', 'a'.repeat(12), 'a'.repeat(12), 'Enter your account password.'],
    ['pw', 'a'.repeat(11), 'a'.repeat(11), 'The backup passphrase needs at least 12 characters.'],
    ['pw', 'a'.repeat(12), 'a'.repeat(13), "The two passphrases don't match."],
    ['pw', 'a'.repeat(12), 'a'.repeat(12), null],
  ])('password %j, passphrase %j, confirmation %j: %s', (password, passphrase, confirmation, problem) => {
    expect(backupProblem(password, passphrase, confirmation)).toBe(problem);
  });

  it('stamps the file with the UTC time', () => {
    expect(backupStamp(new Date('2026-12-16T07:05:09.123Z'))).toBe('20261216-070509');
  });

  async function exportBackup() {
    const backup = box('.backup');
    field(backup, 'account password').value = 'pw';
    field(backup, 'a new backup passphrase, 12+ characters').value = 'long enough phrase';
    field(backup, 'type the passphrase again').value = 'long enough phrase';
    buttonNamed(backup, 'Export backup file').click();
    await flush();
    return backup;
  }

  it('saves the sealed backup as indented JSON and marks the wallets; a cancelled save marks nothing', async () => {
    state.rememberWallet('w-ann', 'main');
    node.answer(({ key }) => (key === 'POST /wallets/export' ? { sealed: 'xyz', version: 1 } : { transactions: [] }));
    showRoute({ name: 'wallet' });
    native.save.mockResolvedValueOnce(null);
    let backup = await exportBackup();
    expect(backup.querySelector('.status')?.textContent).toBe("The backup was made but wasn't saved to a file.");
    expect(state.needsBackup()).toBe(true);

    native.save.mockResolvedValueOnce('/home/ann/ann-backup.json');
    backup = await exportBackup();
    const [name, contents] = native.save.mock.calls[1]!;
    expect(name).toMatch(/^ann-wallet-backup-\d{8}-\d{6}\.json$/);
    expect(contents).toBe('{\n  "sealed": "xyz",\n  "version": 1\n}');
    expect(backup.querySelector('.status')?.textContent).toContain('Saved to /home/ann/ann-backup.json');
    expect(state.needsBackup()).toBe(false);
    expect(box('.backup h3').textContent).toBe('✓ Backed up. Export again after adding a wallet.');
  });

  it.each([
    ['a wrong password', { status: 401, body: { detail: 'Invalid credentials' } }, 'Wrong password.'],
    ['an answer without a seal', { sealed: false }, 'Unexpected response from the node.'],
  ])('an export refused for %s says so in red, saves nothing and offers the button again', async (_case, reply, message) => {
    state.rememberWallet('w-ann', 'main');
    node.answer(({ key }) => (key === 'POST /wallets/export' ? reply : { transactions: [] }));
    showRoute({ name: 'wallet' });
    const backup = await exportBackup();
    expect(backup.querySelector('.status.danger')?.textContent).toBe(message);
    expect(native.save).not.toHaveBeenCalled();
    expect([state.needsBackup(), state.loggedIn]).toEqual([true, true]);
    expect(buttonNamed(backup, 'Export backup file').disabled).toBe(false);
  });

  it.each([
    ['a file over 2 MiB', new Error('That file is too large to read here.'), {}, 'That file is too large to read here.'],
    ['a wrong passphrase', null, { status: 400, body: { detail: 'Wrong backup passphrase.' } }, 'Wrong backup passphrase.'],
  ])('an import refused for %s says so in red and records nothing', async (_case, readFailure, reply, message) => {
    native.pick.mockResolvedValue({ id: 'f1', name: 'b.json', size: 10, mime: 'application/json' });
    if (readFailure) native.read.mockRejectedValue(readFailure);
    else native.read.mockResolvedValue(new TextEncoder().encode('{"sealed":"x"}'));
    node.answer(({ key }) => (key === 'POST /wallets/import' ? reply : {}));
    showRoute({ name: 'wallet' });
    const restore = box('.restore');
    field(restore, "the backup's passphrase").value = 'long enough phrase';
    buttonNamed(restore, 'Choose backup file and import').click();
    await flush();
    expect(restore.querySelector('.status.danger')?.textContent).toBe(message);
    expect(native.forget).toHaveBeenCalledWith('f1');
    expect(state.wallets()).toEqual([]);
    expect(buttonNamed(restore, 'Choose backup file and import').disabled).toBe(false);
  });

  it('an import marks only the wallets the file held, and says how many', async () => {
    state.rememberWallet('w-here', 'here');
    native.pick.mockResolvedValue({ id: 'f1', name: 'b.json', size: 10, mime: 'application/json' });
    native.read.mockResolvedValue(new TextEncoder().encode('{"sealed":"x"}'));
    node.answer(({ key }) => (key === 'POST /wallets/import' ? { imported: ['w-file'] } : { transactions: [] }));
    showRoute({ name: 'wallet' });
    const restore = box('.restore');
    field(restore, "the backup's passphrase").value = 'long enough phrase';
    buttonNamed(restore, 'Choose backup file and import').click();
    await flush();
    expect(native.read).toHaveBeenCalledWith('f1', 2_097_152);
    expect(native.forget).toHaveBeenCalledWith('f1');
    expect(state.wallets().map((w) => [w.id, w.backedUp])).toEqual([['w-here', false], ['w-file', true]]);
    expect(node.toast()).toBe('Imported 1 wallet.');
    expect(importedText(3)).toBe('Imported 3 wallets.');
  });

  it('an export sealed after the user left is still saved and marks the wallets', async () => {
    state.rememberWallet('w-ann', 'main');
    const sealed = node.later<object>();
    node.answer(({ key }) => (key === 'POST /wallets/export' ? sealed.promise : { transactions: [] }));
    native.save.mockResolvedValue('/home/ann/ann-backup.json');
    showRoute({ name: 'wallet' });
    await exportBackup();
    showRoute({ name: 'feed', src: 'mine' });
    sealed.settle({ sealed: 'xyz' });
    await flush();
    expect(native.save).toHaveBeenCalledOnce();
    expect([state.needsBackup(), node.toast()]).toEqual([false, 'Backup saved to /home/ann/ann-backup.json.']);
  });

  it('a backup file picked after the user left is not read, and its handle is let go', async () => {
    const picked = node.later<object>();
    native.pick.mockReturnValue(picked.promise);
    showRoute({ name: 'wallet' });
    field(box('.restore'), "the backup's passphrase").value = 'long enough phrase';
    buttonNamed(box('.restore'), 'Choose backup file and import').click();
    showRoute({ name: 'feed', src: 'mine' });
    picked.settle({ id: 'f1', name: 'b.json', size: 10, mime: 'application/json' });
    await flush();
    expect(native.read).not.toHaveBeenCalled();
    expect(native.forget).toHaveBeenCalledWith('f1');
  });

  it('an import the node finishes after the user left is still recorded here', async () => {
    native.pick.mockResolvedValue({ id: 'f1', name: 'b.json', size: 10, mime: 'application/json' });
    native.read.mockResolvedValue(new TextEncoder().encode('{"sealed":"x"}'));
    const held = node.later<object>();
    node.answer(({ key }) => (key === 'POST /wallets/import' ? held.promise : {}));
    showRoute({ name: 'wallet' });
    field(box('.restore'), "the backup's passphrase").value = 'long enough phrase';
    buttonNamed(box('.restore'), 'Choose backup file and import').click();
    await flush();
    showRoute({ name: 'feed', src: 'mine' });
    held.settle({ imported: ['w-file'] });
    await flush();
    expect(state.wallets().map((w) => [w.id, w.backedUp])).toEqual([['w-file', true]]);
    expect(node.toast()).toBe('Imported 1 wallet.');
  });
});

describe('history', () => {
  it('shows incoming and outgoing rows, and never the history of the wallet left', async () => {
    wallets('w-a', 'w-b');
    const slow = node.later<object>();
    node.answer(({ key, url }) => {
      if (key !== 'GET /transactions/history') return {};
      const wallet = url.searchParams.get('wallet_id');
      if (wallet === 'w-a') return slow.promise;
      return { transactions: [
        tx({ sender: 'w-someone-with-a-long-id', recipient: 'w-b', amount: 1.5, amount_cents: 0, reason: '', tx_type: 'REWARD', timestamp: '2026-12-16T10:11:12.5Z' }),
        tx({ sender: 'w-b', recipient: 'w-c', reason: '', tx_type: '', timestamp: undefined }),
      ] };
    });
    showRoute({ name: 'wallet' });
    choose('w-b');
    await flush();
    slow.settle({ transactions: [tx({ reason: 'old wallet' })] });
    await flush();
    const rows = [...node.centre().querySelectorAll('.history-row')].map((row) => [...row.children].map((part) => part.textContent));
    expect(rows).toEqual([
      ['REWARDfrom w-someon…ong-id · REWARD · 2026-12-16 10:11:12', '+1.50 QAV'],
      ['Transferto w-c · TRANSFER · ', '\u22122.50 QAV'],
    ]);
  });
});
