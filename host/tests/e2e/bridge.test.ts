// The running program seen from its page: assets, policy, IPC bridge and plugin commands.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  type Display,
  type Program,
  geometryOf,
  registerTestOpener,
  saveThroughDialog,
  waitFor,
  waitForWindow,
  windowOf,
  x11,
} from './harness';
import { type OpenPlayer, openPlayer } from './player-driver';

let opened: OpenPlayer | undefined;
let display: Display;
let home: string;
let program: Program;
let openedFile: string;

beforeAll(async () => {
  opened = await openPlayer({ prepare: ({ home }) => (openedFile = registerTestOpener(home)), probe: null });
  ({ program } = opened);
  ({ display, home } = opened.workspace);
});

afterAll(() => opened?.close());

describe('the page', () => {
  it('comes from the embedded assets with the content-security policy', async () => {
    const page = await program.session.run<{
      href: string;
      csp: string | null;
      type: string | null;
      inline: unknown;
      refused: string | null;
    }>(`
      const response = await fetch(location.href);
      // The refusal's report comes as a task of its own; it is awaited here so that it cannot
      // be taken for a later check's.
      const refused = new Promise((done) => {
        document.addEventListener('securitypolicyviolation', (event) => done(event.violatedDirective), { once: true });
        setTimeout(() => done(null), 20_000);
      });
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.head.append(script);
      return { href: location.href, csp: response.headers.get('content-security-policy'),
               type: response.headers.get('content-type'), inline: window.__inlineRan ?? null, refused: await refused };`);
    expect(page.href).toBe('velmora://localhost/index.html');
    expect(page.type).toMatch(/^text\/html/);
    expect(page.csp).toMatch(/^default-src 'self'; /);
    expect(page.csp).toMatch(/script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')+/);
    expect(page.inline).toBeNull();
    expect(page.refused).toBe('script-src-elem');
  });

  it('cannot fetch a foreign origin', async () => {
    const outcome = await program.session.run<{ fetched: boolean; violation: string | null }>(`
      const reported = new Promise((done) => {
        const seen = (event) => {
          if (!event.blockedURI.startsWith('https://example.org')) return;
          document.removeEventListener('securitypolicyviolation', seen);
          done(event.violatedDirective);
        };
        document.addEventListener('securitypolicyviolation', seen);
        setTimeout(() => done(null), 20_000);
      });
      let fetched = false;
      try { await fetch('https://example.org/'); fetched = true; } catch {}
      return { fetched, violation: await reported };`);
    expect(outcome).toEqual({ fetched: false, violation: 'connect-src' });
  });
});

describe('IPC refusals', () => {
  it.each([
    ['Quit', 'Command Quit not found'],
    ['quit ', 'Command quit  not found'],
    ['plugin:dialog|message', 'Command plugin:dialog|message not allowed by ACL'],
    ['plugin:fs|read_file', 'Command plugin:fs|read_file not allowed by ACL'],
    // Files are written only as recordings, never to a path the page names.
    ['plugin:fs|write_file', 'Command plugin:fs|write_file not allowed by ACL'],
    ['plugin:tray|new', 'plugin tray not found'],
    ['plugin:window|title', 'Command title not found'],
  ])('%j is refused', async (command, text) => {
    expect(await program.session.invoke(command)).toEqual({ ok: false, value: text });
    expect(program.child.exitCode).toBeNull();
  });

  it('alert and confirm reach the refused message command', async () => {
    const answers = await program.session.run(`
      const outcomes = [];
      for (const call of [() => alert('hi'), () => confirm('sure?')]) {
        try { outcomes.push(await call()); } catch (error) { outcomes.push(error); }
      }
      return outcomes;`);
    expect(answers).toEqual([
      'Command plugin:dialog|message not allowed by ACL',
      'Command plugin:dialog|message not allowed by ACL',
    ]);
  });

  it('leaves a request with a wrong key unanswered', async () => {
    // Requests are handled in the order they come: once a later call is answered, an answer to
    // the wrong key's request would have come before it.
    const outcome = await program.session.run(`
      let outcome = 'pending';
      fetch('ipc://localhost/quit', { method: 'POST', body: '{}',
        headers: { 'Content-Type': 'application/json', 'Velmora-Invoke-Key': '00000000000000000000' } })
        .then((response) => { outcome = 'answered ' + response.status; }, (error) => { outcome = 'failed ' + error.name; });
      await window.velmoraHost.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
      await new Promise((done) => setTimeout(done, 0));
      return outcome;`);
    expect(outcome).toBe('pending');
    expect(program.stderr()).toContain('wrong key');
    expect(program.stderr()).not.toContain('00000000000000000000');
    expect(program.child.exitCode).toBeNull();
  });
});

describe('events', () => {
  it('delivers an emitted event to the listeners, in order, until they stop listening', async () => {
    const got = await program.session.run(`
      const heard = [];
      const stop = await window.velmoraHost.listen('practice://tick', (payload) => heard.push(payload));
      const emit = (payload) => window.velmoraHost.invoke('plugin:event|emit', { event: 'practice://tick', payload });
      const arrived = (n) => new Promise((done) => {
        const poll = () => (heard.length >= n ? done() : setTimeout(poll, 20));
        poll();
      });
      await emit({ bar: 1 });
      await emit({ bar: 2, text: 'ä' });
      await window.velmoraHost.invoke('plugin:event|emit', { event: 'practice://other', payload: 3 });
      await arrived(2);
      await stop();
      // Events arrive in the order they were emitted: once the marker has come, the event
      // before it would have come too.
      const marked = new Promise((done) => window.velmoraHost.listen('practice://marker', done));
      await emit({ bar: 3 });
      await window.velmoraHost.invoke('plugin:event|emit', { event: 'practice://marker', payload: null });
      await marked;
      return heard;`);
    expect(got).toEqual([{ bar: 1 }, { bar: 2, text: 'ä' }]);
  });

  it('holds at most 1,024 events for a page that does not fetch them, refusing the rest to their emitter and saying so', async () => {
    const got = await program.session.run(`
      const pageFetch = window.fetch;
      let release;
      const released = new Promise((done) => (release = done));
      // The page's fetch of queued events waits: as a page that is busy or hung.
      window.fetch = async (input, init) => {
        if (String(input).includes('fetch_channel_data')) await released;
        return pageFetch(input, init);
      };
      const heard = [];
      const stop = await window.velmoraHost.listen('practice://flood', (payload) => heard.push(payload));
      const refused = [];
      for (let n = 0; n < 1100; n++) {
        try {
          await window.velmoraHost.invoke('plugin:event|emit', { event: 'practice://flood', payload: n });
        } catch (error) {
          refused.push({ n, error: String(error) });
        }
      }
      release();
      window.fetch = pageFetch;
      // Once fetched, the page hears what was held, and new events flow again.
      await new Promise((done) => {
        const poll = () => (heard.length >= 1024 ? done() : setTimeout(poll, 20));
        poll();
      });
      const marked = new Promise((done) => window.velmoraHost.listen('practice://after', done));
      await window.velmoraHost.invoke('plugin:event|emit', { event: 'practice://after', payload: null });
      await marked;
      await stop();
      return { heard, refused };`);
    const { heard, refused } = got as { heard: number[]; refused: { n: number; error: string }[] };
    expect(heard).toEqual(Array.from({ length: 1024 }, (_, n) => n));
    expect(refused.map((r) => r.n)).toEqual(Array.from({ length: 76 }, (_, n) => 1024 + n));
    expect(refused[0]!.error).toBe(
      'the event practice://flood was dropped: a page has not fetched the events before it',
    );
    expect(program.stderr()).toContain('dropped the event practice://flood for the view main');
  });

  it('refuses an event without a name', async () => {
    expect(await program.session.invoke('plugin:event|emit', { payload: 1 })).toEqual({
      ok: false,
      value: 'emit takes an event name and an optional payload',
    });
  });
});

describe('window', () => {
  const fullscreen = () =>
    x11(display, 'xprop', ['-id', windowOf(display, 'Velmora Player'), '_NET_WM_STATE']).includes(
      '_NET_WM_STATE_FULLSCREEN',
    );

  it('opens centred at its configured size, with its minimum size and icon', async () => {
    const window = await waitForWindow(display, 'Velmora Player');
    const inside = geometryOf(display, window);
    expect([inside.width, inside.height]).toEqual([1280, 800]);
    const properties = x11(display, 'xprop', ['-id', window, '_NET_FRAME_EXTENTS', 'WM_NORMAL_HINTS', '_NET_WM_ICON']);
    const [left = 0, , top = 0] = (/_NET_FRAME_EXTENTS\(CARDINAL\) = (.*)/.exec(properties)?.[1] ?? '')
      .split(',')
      .map(Number);
    // The frame's corner sits where a centred 1280 x 800 window on the 1920 x 1080 screen begins.
    expect(Math.abs(inside.x - left - 320)).toBeLessThanOrEqual(2);
    expect(Math.abs(inside.y - top - 140)).toBeLessThanOrEqual(2);
    expect(properties).toContain('program specified minimum size: 720 by 480');
    expect(properties).toContain('Icon (32 x 32)');
  });

  it('enters and leaves full screen', async () => {
    expect(await program.session.invoke('plugin:window|set_fullscreen', { label: 'main', value: true })).toEqual({
      ok: true,
      value: null,
    });
    await waitFor('full screen', () => (fullscreen() ? true : undefined));
    await program.session.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
    await waitFor('a normal window', () => (fullscreen() ? undefined : true));
  });
});

describe('links', () => {
  it('opens an https address in the registered handler', async () => {
    const url = 'https://velmora.kestrune.com/account?x=1';
    expect(await program.session.invoke('plugin:opener|open_url', { url })).toEqual({ ok: true, value: null });
    await waitFor('the handler', () => (existsSync(openedFile) ? true : undefined));
    await waitFor('the address', () => (readFileSync(openedFile, 'utf8') === url ? true : undefined));
  });

  it('refuses a file address', async () => {
    expect(await program.session.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' })).toEqual({
      ok: false,
      value: 'Not allowed to open url file:///etc/passwd',
    });
  });
});

describe('saving', () => {
  // A recording's bytes go into a file of the host's in blocks at their positions; the save
  // dialog moves that file where the user chose.
  const writeRecording = (size: number) =>
    program.session.run<{ id: string; sha256: string }>(
      `
      const bytes = new Uint8Array(args[0]);
      let state = 12345;
      for (let i = 0; i < bytes.length; i++) { state = (state * 1103515245 + 12345) >>> 0; bytes[i] = state >>> 24; }
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      const sha256 = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
      const id = await window.velmoraHost.invoke('plugin:fs|create_recording');
      const block = 4 * 1024 * 1024;
      for (let at = 0; at < bytes.length; at += block)
        await window.velmoraHost.invoke('plugin:fs|write_recording', bytes.subarray(at, at + block), { headers: { recording: id, position: String(at) } });
      return { id, sha256 };`,
      size,
    );

  it('moves exactly the bytes written over the file chosen in the save dialog', async () => {
    const videos = join(home, 'videos');
    mkdirSync(videos);
    writeFileSync(join(videos, 'take.mp4'), 'an older, longer file that the saved one must replace'.repeat(500_000));
    const size = 20 * 1024 * 1024;
    const { id, sha256 } = await writeRecording(size);
    const chosen = await saveThroughDialog(
      display,
      program,
      { defaultPath: join(videos, 'proposed.mp4'), filters: [{ name: 'Video', extensions: ['mp4'] }], recording: id },
      'take.mp4',
    );
    expect(chosen).toBe(join(videos, 'take.mp4'));
    const written = readFileSync(join(videos, 'take.mp4'));
    expect(written.length).toBe(size);
    expect(createHash('sha256').update(written).digest('hex')).toBe(sha256);
  });
});

describe('the message channel', () => {
  it('leaves a message with a wrong key unanswered', async () => {
    // The channel answers in order: once the message after it is refused, an answer to the
    // wrong key's message would have come.
    const outcome = await program.session.run(`
      let outcome = 'pending';
      window.webkit.messageHandlers.velmoraIpc
        .postMessage({ cmd: 'quit', options: {}, payload: {}, key: '00000000000000000000' })
        .then((reply) => { outcome = 'answered ' + JSON.stringify(reply); }, (error) => { outcome = 'failed ' + error; });
      await window.webkit.messageHandlers.velmoraIpc.postMessage('not an envelope').catch(() => null);
      await new Promise((done) => setTimeout(done, 0));
      return outcome;`);
    expect(outcome).toBe('pending');
    expect(program.child.exitCode).toBeNull();
  });

  it('carries every call once the IPC request fails', async () => {
    // The bridge stays on the channel for good, so this runs after the other calls.
    const outcome = await program.session.run(`
      const realFetch = window.fetch;
      window.fetch = () => Promise.reject(new TypeError('offline'));
      const outcomes = [];
      for (const [command, args] of [['Quit', {}], ['plugin:window|set_fullscreen', { label: 'main', value: false }],
                                     ['plugin:dialog|message', { message: 'x' }]]) {
        try { outcomes.push(['ok', await window.velmoraHost.invoke(command, args)]); }
        catch (error) { outcomes.push(['error', error]); }
      }
      window.fetch = realFetch;
      return outcomes;`);
    expect(outcome).toEqual([
      ['error', 'Command Quit not found'],
      ['ok', null],
      ['error', 'Command plugin:dialog|message not allowed by ACL'],
    ]);
  });
});

describe('quit', () => {
  it('ends the program with exit code 0', async () => {
    await program.session.run(`window.velmoraHost.invoke('quit', {}); return null;`).catch(() => null);
    expect(await program.exited).toBe(0);
  });
});
