// The page's only door to native code, installed at document start in the application's top frame.
// Calls travel as POSTs to the bridge scheme carrying this process's key; replies are JSON, raw bytes
// (an ArrayBuffer) or a failure text with which the promise is rejected. Channel messages are pushed
// by the host in batches through deliver().
(() => {
  'use strict';
  const key = '@QAV_KEY@';
  const endpoint = '@QAV_IPC@';
  const listeners = new Map();
  let nextChannel = 1;
  // Set by the page-process extension when large byte replies can come through it.
  const fastBytes = window.__QAV_FAST_BYTES__ === true;
  // A large byte reply and its bytes reach the page separately, the reply only once the bytes have
  // all been sent, so they normally meet within milliseconds; neither waits for the other longer
  // than this.
  const BYTES_WAIT_MS = 30000;
  const BYTES_LATE = 'The reply\'s data did not arrive in time. Please try again.';
  const BYTES_LOST = 'The reply\'s data could not be received. Please try again.';
  const bytesArrived = new Map(); // id -> {buffer (null when it could not be taken in), timer}
  const bytesAwaited = new Map(); // id -> {count, resolve, reject, timer}
  const bytesRefused = new Map(); // id -> timer, for bytes whose call failed before they came

  async function invoke(command, args) {
    const response = await fetch(endpoint + encodeURIComponent(command), {
      method: 'POST',
      headers: fastBytes
        ? { 'Content-Type': 'application/json', 'X-Qav-Key': key, 'X-Qav-Accept': 'bytes-fd' }
        : { 'Content-Type': 'application/json', 'X-Qav-Key': key },
      body: JSON.stringify(args ?? {}),
    });
    if (!response.ok) {
      const refused = response.headers.get('X-Qav-Bytes');
      if (refused !== null) dropBytes(Number(refused));
      throw await response.text();
    }
    const type = response.headers.get('Content-Type') ?? '';
    if (type.startsWith('application/octet-stream')) return response.arrayBuffer();
    if (type.startsWith('application/vnd.qav.bytes')) {
      const [id, count] = (await response.text()).split(' ').map(Number);
      return takeBytes(id, count);
    }
    return response.json();
  }

  // Bytes that are not exactly as many as the reply says were cut or mixed up on the way.
  function settleBytes(buffer, count, resolve, reject) {
    if (buffer === null || buffer.byteLength !== count) reject(BYTES_LOST);
    else resolve(buffer);
  }

  // The reply names the bytes and their count; they may arrive before or after it.
  function takeBytes(id, count) {
    const arrived = bytesArrived.get(id);
    if (arrived !== undefined) {
      bytesArrived.delete(id);
      clearTimeout(arrived.timer);
      return new Promise((resolve, reject) => settleBytes(arrived.buffer, count, resolve, reject));
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        bytesAwaited.delete(id);
        reject(BYTES_LATE);
      }, BYTES_WAIT_MS);
      bytesAwaited.set(id, { count, resolve, reject, timer });
    });
  }

  // The call that the bytes belong to failed: they are let go now, or as soon as they come.
  function dropBytes(id) {
    const arrived = bytesArrived.get(id);
    if (arrived !== undefined) {
      bytesArrived.delete(id);
      clearTimeout(arrived.timer);
      return;
    }
    bytesRefused.set(id, setTimeout(() => bytesRefused.delete(id), BYTES_WAIT_MS));
  }

  // Called by the page-process extension; buffer is null when it could not take the bytes in.
  function deliverBytes(id, buffer) {
    const usable = buffer instanceof ArrayBuffer ? buffer : null;
    const refused = bytesRefused.get(id);
    if (refused !== undefined) {
      bytesRefused.delete(id);
      clearTimeout(refused);
      return;
    }
    const waiting = bytesAwaited.get(id);
    if (waiting !== undefined) {
      bytesAwaited.delete(id);
      clearTimeout(waiting.timer);
      settleBytes(usable, waiting.count, waiting.resolve, waiting.reject);
      return;
    }
    // Bytes whose reply never comes (or came and gave up) are let go rather than kept for good.
    const timer = setTimeout(() => bytesArrived.delete(id), BYTES_WAIT_MS);
    bytesArrived.set(id, { buffer: usable, timer });
  }

  // listener(index, message, isEnd) receives every message of the channel, in arrival order.
  function channel(listener) {
    const id = nextChannel++;
    listeners.set(id, listener);
    return id;
  }

  function release(id) {
    listeners.delete(id);
  }

  function deliver(batch) {
    for (const [id, index, message, isEnd] of batch) {
      const listener = listeners.get(id);
      if (listener) listener(index, message, isEnd === true);
    }
  }

  Object.defineProperty(window, '__QAV__', {
    value: Object.freeze({ invoke, channel, release, deliver, deliverBytes }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
