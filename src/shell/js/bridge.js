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

  async function invoke(command, args) {
    const response = await fetch(endpoint + encodeURIComponent(command), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Qav-Key': key },
      body: JSON.stringify(args ?? {}),
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get('Content-Type') ?? '';
    return type.startsWith('application/octet-stream') ? response.arrayBuffer() : response.json();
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
    value: Object.freeze({ invoke, channel, release, deliver }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
