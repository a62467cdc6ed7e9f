// The bridge script in a bare script context with a scripted host behind fetch and the
// message channel: what each call sends, how answers and events come back.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createContext, runInContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

const here = import.meta.dirname;
const key = 'HelloWorldHelloWorld';
const channelCommand = 'plugin:__host|fetch_channel_data';

function render(): string {
  let text = readFileSync(join(here, 'ipc_bridge.js'), 'utf8');
  const fill = (placeholder: string, value: string) => {
    expect(text).toContain(placeholder);
    text = text.replace(placeholder, value);
  };
  fill('__VELMORA_OS_NAME__', JSON.stringify('linux'));
  fill('__VELMORA_CHANNEL_COMMAND__', JSON.stringify(channelCommand));
  fill('__VELMORA_INVOKE_KEY__', JSON.stringify(key));
  fill('__VELMORA_PAYLOAD_ENCODER__', readFileSync(join(here, 'payload_encoder.js'), 'utf8'));
  return text;
}

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string | Uint8Array;
}

type Answer = { status: 'ok' | 'error'; value: unknown } | 'network-error';

interface Host {
  invoke(command: string, args?: unknown, options?: unknown): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
  os: string;
  windowLabel: string;
}

function loadBridge(answer: (sent: Sent) => Answer) {
  const sent: Sent[] = [];
  const messages: unknown[] = [];
  const window: Record<string, unknown> = {};
  window.__velmoraLabels = { window: 'main', webview: 'main' };
  window.fetch = async (
    url: string,
    init: { method: string; headers?: Record<string, string>; body?: string | Uint8Array },
  ) => {
    const request = { url, method: init.method, headers: init.headers ?? {}, body: init.body ?? '' };
    sent.push(request);
    const reply = answer(request);
    if (reply === 'network-error') {
      const PageTypeError = runInContext('TypeError', context) as TypeErrorConstructor;
      throw new PageTypeError('Load failed');
    }
    return {
      headers: { get: (name: string) => (name === 'Velmora-Ipc-Status' ? reply.status : null) },
      text: async () => JSON.stringify(reply.value),
    };
  };
  window.webkit = {
    messageHandlers: {
      velmoraIpc: {
        postMessage: async (message: { cmd: string }) => {
          messages.push(message);
          return { ok: true, value: `via channel: ${message.cmd}` };
        },
      },
    },
  };
  const context = createContext({ window, console });
  // The bridge reads globals as a page script would: fetch and window are the same here.
  context.fetch = (
    ...args: [string, { method: string; headers?: Record<string, string>; body?: string | Uint8Array }]
  ) => (window.fetch as (...a: typeof args) => unknown)(...args);
  runInContext(render(), context);
  return { host: window.velmoraHost as Host, window, sent, messages };
}

describe('the IPC bridge script', () => {
  it('posts JSON arguments with the key to the percent-encoded command', async () => {
    const { host, sent } = loadBridge(() => ({ status: 'ok', value: { saved: true } }));
    expect(await host.invoke('plugin:dialog|save', { options: { defaultPath: 'a b.mp4' } })).toEqual({ saved: true });
    expect(sent[0]?.url).toBe('ipc://localhost/plugin%3Adialog%7Csave');
    expect(sent[0]?.headers).toEqual({ 'Content-Type': 'application/json', 'Velmora-Invoke-Key': key });
    expect(JSON.parse(String(sent[0]?.body))).toEqual({ options: { defaultPath: 'a b.mp4' } });
    expect([host.os, host.windowLabel]).toEqual(['linux', 'main']);
  });

  it('sends bytes as the raw body with the other arguments in headers', async () => {
    const { host, sent } = loadBridge(() => ({ status: 'ok', value: null }));
    const bytes = new Uint8Array([9, 8, 7, 6]);
    await host.invoke('plugin:fs|write_file', bytes.subarray(1, 3), { headers: { path: '%2Ftmp%2Fx' } });
    expect(sent[0]?.headers).toEqual({
      path: '%2Ftmp%2Fx',
      'Content-Type': 'application/octet-stream',
      'Velmora-Invoke-Key': key,
    });
    expect(Array.from(sent[0]?.body as Uint8Array)).toEqual([8, 7]);
  });

  it('rejects with the error value the host answers', async () => {
    const { host } = loadBridge(() => ({ status: 'error', value: 'Command Quit not found' }));
    await expect(host.invoke('Quit')).rejects.toBe('Command Quit not found');
  });

  it('moves to the message channel for good once a request fails to reach the host', async () => {
    const { host, sent, messages } = loadBridge(() => 'network-error');
    expect(await host.invoke('quit')).toBe('via channel: quit');
    expect(await host.invoke('Quit', { a: 1 })).toBe('via channel: Quit');
    // The failed request, then the check that the scheme itself does not answer; nothing after.
    expect(sent.map(({ url, method }) => [method, url])).toEqual([
      ['POST', 'ipc://localhost/quit'],
      ['OPTIONS', 'ipc://localhost/'],
    ]);
    expect(messages).toEqual([
      { cmd: 'quit', options: { headers: { 'Content-Type': 'application/json' } }, payload: {}, key },
      { cmd: 'Quit', options: { headers: { 'Content-Type': 'application/json' } }, payload: { a: 1 }, key },
    ]);
  });

  it('fails a request that failed on its own while the scheme answers, and stays on the scheme', async () => {
    let failNext = true;
    const { host, sent, messages } = loadBridge((request) => {
      if (request.method === 'OPTIONS') return { status: 'ok', value: null };
      if (failNext) {
        failNext = false;
        return 'network-error';
      }
      return { status: 'ok', value: 'via scheme' };
    });
    await expect(host.invoke('plugin:fs|write_file', new Uint8Array([1]))).rejects.toThrow('Load failed');
    expect(await host.invoke('quit')).toBe('via scheme');
    expect(messages).toEqual([]);
    expect(sent.map(({ method }) => method)).toEqual(['POST', 'OPTIONS', 'POST']);
  });

  it.each([
    ['a value beyond Latin-1', { path: '%2Ftmp%2F\u20ac' }, 'invalid value of the header path'],
    ['a line break', { path: 'a\r\nX-Injected: 1' }, 'invalid value of the header path'],
    ['a name that is no token', { 'pa th': 'x' }, 'invalid header name "pa th"'],
  ])('refuses a header with %s before sending anything', async (_, headers, text) => {
    const { host, sent, messages } = loadBridge(() => ({ status: 'ok', value: null }));
    await expect(host.invoke('plugin:fs|write_file', new Uint8Array([1]), { headers })).rejects.toThrow(text);
    expect(sent).toEqual([]);
    expect(messages).toEqual([]);
    expect(await host.invoke('quit')).toBeNull();
    expect(sent).toHaveLength(1);
  });

  it('hands fetched events to the listeners of their name until they stop listening', async () => {
    const queued = [
      [
        { event: 'admob://initialized', payload: { platform: 'linux', testing: false } },
        { event: 'other', payload: 1 },
      ],
      [{ event: 'admob://initialized', payload: { second: true } }],
    ];
    const { host, window, sent } = loadBridge((request) =>
      request.url === `ipc://localhost/${encodeURIComponent(channelCommand)}`
        ? { status: 'ok', value: queued.shift() ?? [] }
        : { status: 'error', value: 'unexpected' },
    );
    const seen: unknown[] = [];
    const stop = await host.listen('admob://initialized', (payload) => seen.push(payload));
    (window.__velmoraWake as () => void)();
    await expect.poll(() => seen.length).toBe(1);
    await stop();
    (window.__velmoraWake as () => void)();
    await expect.poll(() => sent.length).toBe(2);
    await new Promise((done) => setTimeout(done, 10));
    expect(seen).toEqual([{ platform: 'linux', testing: false }]);
  });
});
