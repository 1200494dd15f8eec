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
  // Set by the page-process extension when large byte replies can arrive as shared memory.
  const fastBytes = window.__QAV_FAST_BYTES__ === true;
  // A large byte reply and its bytes reach the page separately and normally meet within
  // milliseconds; neither waits for the other longer than this.
  const BYTES_WAIT_MS = 30000;
  const BYTES_LATE = 'The reply\'s data did not arrive in time. Please try again.';
  const BYTES_LOST = 'The reply\'s data could not be received. Please try again.';
  const bytesArrived = new Map(); // id -> {buffer (null when it could not be taken in), timer}
  const bytesAwaited = new Map(); // id -> {resolve, reject, timer}

  async function invoke(command, args) {
    const response = await fetch(endpoint + encodeURIComponent(command), {
      method: 'POST',
      headers: fastBytes
        ? { 'Content-Type': 'application/json', 'X-Qav-Key': key, 'X-Qav-Accept': 'bytes-fd' }
        : { 'Content-Type': 'application/json', 'X-Qav-Key': key },
      body: JSON.stringify(args ?? {}),
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get('Content-Type') ?? '';
    if (type.startsWith('application/octet-stream')) return response.arrayBuffer();
    if (type.startsWith('application/vnd.qav.bytes')) return takeBytes(Number(await response.text()));
    return response.json();
  }

  // The reply names the bytes; they may arrive before or after it.
  function takeBytes(id) {
    const arrived = bytesArrived.get(id);
    if (arrived !== undefined) {
      bytesArrived.delete(id);
      clearTimeout(arrived.timer);
      return arrived.buffer === null ? Promise.reject(BYTES_LOST) : Promise.resolve(arrived.buffer);
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        bytesAwaited.delete(id);
        reject(BYTES_LATE);
      }, BYTES_WAIT_MS);
      bytesAwaited.set(id, { resolve, reject, timer });
    });
  }

  // Called by the page-process extension; buffer is null when it could not take the bytes in.
  function deliverBytes(id, buffer) {
    const usable = buffer instanceof ArrayBuffer ? buffer : null;
    const waiting = bytesAwaited.get(id);
    if (waiting !== undefined) {
      bytesAwaited.delete(id);
      clearTimeout(waiting.timer);
      if (usable === null) waiting.reject(BYTES_LOST);
      else waiting.resolve(usable);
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
