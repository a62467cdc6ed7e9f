// Added to the app's own pages before their scripts: the page's only way to reach the host.
(() => {
  'use strict';
  const encodePayload = __VELMORA_PAYLOAD_ENCODER__;
  const osName = __VELMORA_OS_NAME__;
  const channelCommand = __VELMORA_CHANNEL_COMMAND__;
  const invokeKey = __VELMORA_INVOKE_KEY__;

  const labels = window.__velmoraLabels ?? { window: 'main', webview: 'main' };
  const ipcBase = 'ipc://localhost/';
  const statusHeader = 'Velmora-Ipc-Status';
  let viaChannelOnly = false;

  // What a fetch would refuse, refused here with a clear reason: header names are tokens and
  // values are Latin-1 text without NUL, CR or LF.
  function checkHeaders(headers) {
    for (const [name, value] of Object.entries(headers)) {
      if (!/^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/.test(name)) throw new Error(`invalid header name ${JSON.stringify(name)}`);
      // eslint-disable-next-line no-control-regex -- the control characters are what the test rejects
      if (typeof value !== 'string' || /[^\u0001-\u0009\u000b\u000c\u000e-\u00ff]/.test(value)) {
        throw new Error(`invalid value of the header ${name}: only Latin-1 text without line breaks`);
      }
    }
  }

  // Whether the IPC scheme answers at all: a preflight that the host answers by itself.
  async function schemeAnswers() {
    try {
      await fetch(ipcBase, { method: 'OPTIONS' });
      return true;
    } catch {
      return false;
    }
  }

  async function postRequest(cmd, encoded, headers) {
    const response = await fetch(ipcBase + encodeURIComponent(cmd), {
      method: 'POST',
      body: encoded.body,
      headers: { ...headers, 'Content-Type': encoded.contentType, 'Velmora-Invoke-Key': invokeKey },
    });
    const text = await response.text();
    const value = text === '' ? null : JSON.parse(text);
    if (response.headers.get(statusHeader) === 'ok') return value;
    throw value;
  }

  async function postMessage(cmd, encoded, headers) {
    const payload = encoded.contentType === 'application/json' ? JSON.parse(encoded.body) : Array.from(encoded.body);
    const reply = await window.webkit.messageHandlers.velmoraIpc.postMessage({
      cmd,
      options: { headers: { ...headers, 'Content-Type': encoded.contentType } },
      payload,
      key: invokeKey,
    });
    if (reply.ok) return reply.value;
    throw reply.value;
  }

  async function invoke(cmd, args = {}, options = {}) {
    const encoded = encodePayload(args);
    const headers = options.headers ?? {};
    checkHeaders(headers);
    if (!viaChannelOnly) {
      try {
        return await postRequest(cmd, encoded, headers);
      } catch (error) {
        // Only a scheme that does not answer at all moves the page to the message channel (for
        // good: it carries binary bodies as arrays of numbers); a request that failed on its
        // own fails its caller.
        if (!(error instanceof TypeError) || (await schemeAnswers())) throw error;
        viaChannelOnly = true;
      }
    }
    return postMessage(cmd, encoded, headers);
  }

  const listeners = new Map();
  let draining = false;
  let wokenAgain = false;

  async function drainEvents() {
    const events = await invoke(channelCommand);
    for (const { event, payload } of events) {
      for (const handler of [...(listeners.get(event) ?? [])]) {
        try {
          handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    }
  }

  function wake() {
    if (draining) {
      wokenAgain = true;
      return;
    }
    draining = true;
    drainEvents()
      .catch((error) => console.error(error))
      .finally(() => {
        draining = false;
        if (wokenAgain) {
          wokenAgain = false;
          wake();
        }
      });
  }

  async function listen(event, handler) {
    const set = listeners.get(event) ?? new Set();
    listeners.set(event, set);
    const entry = (payload) => handler(payload);
    set.add(entry);
    return async () => {
      set.delete(entry);
    };
  }

  Object.defineProperty(window, '__velmoraWake', { value: wake });
  Object.defineProperty(window, 'velmoraHost', {
    value: Object.freeze({ os: osName, windowLabel: labels.window, webviewLabel: labels.webview, invoke, listen }),
    enumerable: true,
  });
})();
