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
  const bytesArrived = new Map();
  const bytesAwaited = new Map();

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
    const buffer = bytesArrived.get(id);
    if (buffer !== undefined) {
      bytesArrived.delete(id);
      return Promise.resolve(buffer);
    }
    return new Promise((resolve) => bytesAwaited.set(id, resolve));
  }

  function deliverBytes(id, buffer) {
    const resolve = bytesAwaited.get(id);
    if (resolve) {
      bytesAwaited.delete(id);
      resolve(buffer);
    } else {
      bytesArrived.set(id, buffer);
    }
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
