// The running program against a hostile page: no file written past the save dialog, no
// navigation away from the program's pages, no crash and no unbounded memory from a request.
import {
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  renameSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { createServer, type Server } from 'node:http';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  caughtInvokeKey,
  type Display,
  type Json,
  type Program,
  registerTestOpener,
  sendKeys,
  waitFor,
  waitForWindow,
  windowsOfProcess,
} from './harness';
import { type OpenPlayer, openPlayer } from './player-driver';

let opened: OpenPlayer | undefined;
let display: Display;
let home: string;
let program: Program;
let openedFile: string;
let server: Server;
let serverPort = 0;
let serverHits = 0;

// Every file under `folder`, as paths relative to it.
function filesUnder(folder: string, prefix = ''): string[] {
  return readdirSync(join(folder, prefix), { withFileTypes: true }).flatMap((entry) => {
    const path = join(prefix, entry.name);
    return entry.isDirectory() ? filesUnder(folder, path) : [path];
  });
}

// Waits until the test opener has been handed exactly `url`.
async function openedWith(url: string): Promise<void> {
  await waitFor(`the opener to get ${url}`, () =>
    existsSync(openedFile) && readFileSync(openedFile, 'utf8') === url ? true : undefined,
  );
}

beforeAll(async () => {
  server = createServer((_, response) => {
    serverHits += 1;
    response.end('<!doctype html><title>Elsewhere</title><p>A page of another origin.</p>');
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  serverPort = typeof address === 'object' && address ? address.port : 0;
  opened = await openPlayer({
    prepare: ({ home }) => (openedFile = registerTestOpener(home, ['http', 'https', 'mailto'])),
    probe: null,
  });
  ({ program } = opened);
  ({ display, home } = opened.workspace);
});

afterAll(async () => {
  await opened?.close();
  await new Promise((done) => server?.close(done));
});

describe('downloads', () => {
  it('are cancelled before anything is written', async () => {
    const before = filesUnder(home);
    await program.session.run(`
      const links = [URL.createObjectURL(new Blob(['blob body'], { type: 'text/plain' })),
                     'data:application/octet-stream,data%20body', './index.html'];
      for (const href of links) {
        const link = Object.assign(document.createElement('a'), { href, download: 'downloaded.txt' });
        document.body.append(link);
        link.click();
        link.remove();
      }
      return null;`);
    // The link clicked after them is handled after them.
    await clickLink(`http://127.0.0.1:${serverPort}/after-downloads`);
    await openedWith(`http://127.0.0.1:${serverPort}/after-downloads`);
    // Nothing new but the web view's own data and the opener's note.
    const own = (path: string) => path.startsWith('data/') || path.startsWith('cache/') || path === 'opened.txt';
    expect(filesUnder(home).filter((path) => !before.includes(path) && !own(path))).toEqual([]);
    expect(filesUnder(home).some((path) => path.includes('downloaded'))).toBe(false);
  });
});

// Clicks a plain link (no target) to `url` on the page.
async function clickLink(url: string): Promise<void> {
  await program.session.run(
    `const link = Object.assign(document.createElement('a'), { href: args[0] });
     document.body.append(link);
     link.click();
     link.remove();
     return null;`,
    url,
  );
}

describe('navigation', () => {
  it('keeps the window on the program own pages and hands clicked links to the desktop', async () => {
    // A page script's own navigations go nowhere: the link clicked after them is handled after
    // them, so once the opener has it, they have been refused.
    for (const url of [
      'file:///etc/hostname',
      'data:text/html,<p>elsewhere</p>',
      `http://127.0.0.1:${serverPort}/script`,
    ]) {
      await program.session.run(`location.href = args[0]; return null;`, url);
    }
    await clickLink(`http://127.0.0.1:${serverPort}/clicked?x=1`);
    await openedWith(`http://127.0.0.1:${serverPort}/clicked?x=1`);
    expect(await program.session.run<string>('return location.href;')).toBe('velmora://localhost/index.html');
    expect(serverHits).toBe(0);
    expect(await program.session.invoke('plugin:window|set_fullscreen', { label: 'main', value: false })).toEqual({
      ok: true,
      value: null,
    });
  });

  it('hands a mail address over without the files it asks to attach', async () => {
    await clickLink('mailto:help@velmora.kestrune.com?subject=Take&attach=%2Fetc%2Fpasswd&attachment=/etc/shadow');
    await openedWith('mailto:help@velmora.kestrune.com?subject=Take');
  });
});

describe('saving', () => {
  it.each([
    ['a folder name that is too long', () => `/${'a'.repeat(5000)}/take.mp4`],
    [
      'a loop of links',
      () => {
        const loop = join(home, 'loop');
        if (!existsSync(loop)) symlinkSync(loop, loop);
        return join(loop, 'take.mp4');
      },
    ],
  ])('shows the dialog for a proposed path with %s, and the program runs on', async (_, path) => {
    const answer = program.session.run(
      `return await window.velmoraHost.invoke('plugin:dialog|save', { options: { defaultPath: args[0] } });`,
      path(),
    );
    const dialog = await waitForWindow(display, 'Save File');
    await sendKeys(display, dialog, ['key', '--clearmodifiers', 'Escape']);
    expect(await answer).toBeNull();
    expect(program.child.exitCode).toBeNull();
  });

  it('saves the recording the program holds, not a link put at its file name', async () => {
    const decoy = join(home, 'decoy.txt');
    writeFileSync(decoy, 'not the recording');
    const id = await program.session.run<string>(`
      const id = await window.velmoraHost.invoke('plugin:fs|create_recording');
      await window.velmoraHost.invoke('plugin:fs|write_recording', new Uint8Array([1, 2, 3, 4]),
        { headers: { recording: id, position: '0' } });
      return id;`);
    // Another program of the user's moves the file away and puts a link at its name.
    const folder = join(home, 'cache', 'com.kestrune.player', 'recordings');
    const names = readdirSync(folder);
    expect(names).toHaveLength(1);
    renameSync(join(folder, names[0]!), join(home, 'moved.part'));
    symlinkSync(decoy, join(folder, names[0]!));
    const videos = join(home, 'held');
    mkdirSync(videos, { recursive: true });
    const path = join(videos, 'take.mp4');
    const answer = program.session.run(
      `return await window.velmoraHost.invoke('plugin:dialog|save', { options: { defaultPath: args[0], recording: args[1] } });`,
      path,
      id,
    );
    const dialog = await waitForWindow(display, 'Save File');
    await sendKeys(display, dialog, ['key', '--clearmodifiers', 'Return']);
    expect(await answer).toBe(path);
    expect(lstatSync(path).isSymbolicLink()).toBe(false);
    expect([...readFileSync(path)]).toEqual([1, 2, 3, 4]);
    expect(readFileSync(decoy, 'utf8')).toBe('not the recording');
  });

  it('shows one dialog at a time, and answers each request', async () => {
    const videos = join(home, 'queued');
    mkdirSync(videos, { recursive: true });
    await program.session.run(
      `
      window.__first = window.velmoraHost.invoke('plugin:dialog|save', { options: { defaultPath: args[0] } });
      window.__second = window.velmoraHost.invoke('plugin:dialog|save', { options: { defaultPath: args[1] } });
      return null;`,
      join(videos, 'first.mp4'),
      join(videos, 'second.mp4'),
    );
    const pid = program.child.pid ?? 0;
    for (const name of ['first', 'second']) {
      const dialog = await waitForWindow(display, 'Save File');
      expect(windowsOfProcess(display, pid)).toHaveLength(2); // the main window and one dialog
      await sendKeys(display, dialog, ['key', '--clearmodifiers', 'Return']);
      expect(await program.session.run(`return await window.__${name};`)).toBe(join(videos, `${name}.mp4`));
    }
  });
});

const inspectedKey = (): Promise<string> => caughtInvokeKey(program.session);

describe('requests', () => {
  it('with a wrong key are held a few at a time, and noted on the error stream once a second at most', async () => {
    const noted = () =>
      program
        .stderr()
        .split('\n')
        .filter((line) => line.includes('wrong key')).length;
    const before = noted();
    const sent = Date.now();
    await program.session.run(`
      window.__wrongKey = [];
      for (let i = 0; i < 48; i++) {
        fetch('ipc://localhost/quit', { method: 'POST', body: JSON.stringify({ padding: 'x'.repeat(10240) }),
          headers: { 'Content-Type': 'application/json', 'Velmora-Invoke-Key': '00000000000000000000' } })
          .then(() => window.__wrongKey.push('answered'), () => window.__wrongKey.push('failed'));
      }
      return null;`);
    const settled = await waitFor('the requests held too long to be let go', async () => {
      const outcomes = await program.session.run<string[]>('return window.__wrongKey;');
      return outcomes.length >= 48 - 16 ? outcomes : undefined;
    });
    expect(new Set(settled)).toEqual(new Set(['failed']));
    // One line a second: a loaded machine may spread the requests over a few seconds.
    expect(noted() - before).toBeLessThanOrEqual(1 + Math.ceil((Date.now() - sent) / 1000));
    expect(program.child.exitCode).toBeNull();
  });

  it('with a header that is not Latin-1 are refused in the page, and later calls still use the IPC scheme', async () => {
    const outcome = await program.session.run(`
      const handlers = window.webkit.messageHandlers;
      const channel = handlers.velmoraIpc;
      let viaChannel = 0;
      const realPost = channel.postMessage;
      channel.postMessage = function (message) { viaChannel += 1; return realPost.call(this, message); };
      let refusal = null;
      try {
        await window.velmoraHost.invoke('plugin:fs|write_recording', new Uint8Array([1]), { headers: { recording: 'take-€', position: '0' } });
      } catch (error) { refusal = String(error?.message ?? error); }
      const after = await window.velmoraHost.invoke('plugin:window|set_fullscreen', { label: 'main', value: false });
      channel.postMessage = realPost;
      return { refusal, after, viaChannel, sameObject: handlers.velmoraIpc === channel };`);
    expect(outcome).toEqual({
      refusal: 'invalid value of the header recording: only Latin-1 text without line breaks',
      after: null,
      viaChannel: 0,
      sameObject: true,
    });
  });

  it('on the message channel that cannot be read are refused, not left pending', async () => {
    const key = await inspectedKey();
    const outcomes = await program.session.run(
      `const outcomes = [];
       for (const message of ['not an envelope', 42, null, [1, 2], { key: args[0], cmd: 7 }, { key: args[0] }]) {
         outcomes.push(await window.webkit.messageHandlers.velmoraIpc.postMessage(message)
           .then((reply) => 'answered ' + JSON.stringify(reply), (error) => 'refused'));
       }
       return outcomes;`,
      key,
    );
    expect(outcomes).toEqual(['refused', 'refused', 'refused', 'refused', 'refused', 'refused']);
  });
});

// Posts an envelope to the message channel as the bridge does, with `payload` and `headers` as
// script expressions made in the page, and answers the reply, or { refused } with the reason.
async function postEnvelope(command: string, contentType: string, payload: string, headers = '{}'): Promise<Json> {
  const key = await inspectedKey();
  return program.session.run(
    `const [command, key, contentType] = args;
     const message = { cmd: command, key, options: { headers: { ...${headers}, 'Content-Type': contentType } },
                       payload: ${payload} };
     return window.webkit.messageHandlers.velmoraIpc.postMessage(message)
       .then((reply) => reply, (error) => ({ refused: String(error?.message ?? error) }));`,
    command,
    key,
    contentType,
  );
}

describe('the message channel bounds', () => {
  const fullscreen = 'plugin:window|set_fullscreen';
  const binary = 'application/octet-stream';
  const json = 'application/json';
  const refusedBy = (value: string) => ({ ok: false, value });
  it.each([
    [
      'a body that holds anything but bytes',
      binary,
      '[1, 300]',
      '{}',
      refusedBy("the IPC message's body is not an array of bytes: element 1 is not a whole number from 0 to 255"),
    ],
    [
      'a body with a hole',
      binary,
      '[1, 2, , 4]',
      '{}',
      refusedBy("the IPC message's body is not an array of bytes: element 2 is missing"),
    ],
    [
      'a sparse body',
      binary,
      '(() => { const a = [7]; a.length = 2 ** 16; return a; })()',
      '{}',
      refusedBy("the IPC message's body is not an array of bytes: element 1 is missing"),
    ],
    [
      'JSON arguments over 1 MiB',
      json,
      "({ label: 'x'.repeat(1024 * 1024), value: true })",
      '{}',
      refusedBy('the request body is larger than the limit of 1048576 bytes'),
    ],
    [
      'JSON arguments nested 600 deep',
      json,
      "({ label: JSON.parse('['.repeat(600) + ']'.repeat(600)), value: true })",
      '{}',
      refusedBy('the JSON arguments are nested deeper than 512 levels'),
    ],
    [
      'the other fields of an envelope over 1 MiB',
      json,
      "({ label: 'main', value: false })",
      "{ padding: 'x'.repeat(2 * 1024 * 1024) }",
      { refused: 'the request body is larger than the limit of 1048576 bytes' },
    ],
  ])('%s as the IPC scheme does', async (_, contentType, payload, headers, outcome) => {
    expect(await postEnvelope(fullscreen, contentType, payload, headers)).toEqual(outcome);
    expect(program.child.exitCode).toBeNull();
  });
});

// Sends set_fullscreen (leaving full screen) a body of exactly `size` bytes by the IPC scheme or
// the message channel, `way` naming the route and the part of the request measured, and answers
// how the host took it: { ok, value } as the page gets it, or { refused } for a message the
// channel refused as a whole.
async function sendSized(way: string, size: number): Promise<Json> {
  return program.session.run(
    `const [way, size, key] = args;
     const command = 'plugin:window|set_fullscreen';
     // The command's own arguments, padded to the size as JSON text.
     const padded = (used) => 'x'.repeat(size - used);
     const base = { label: 'main', value: false, padding: '' };
     const own = { ...base, padding: padded(JSON.stringify(base).length) };
     // The bridge posts a byte array as it is and arguments as their JSON text.
     if (way.startsWith('scheme')) {
       try { return { ok: true, value: await window.velmoraHost.invoke(command, way === 'scheme raw' ? new Uint8Array(size) : own) }; }
       catch (error) { return { ok: false, value: error }; }
     }
     const message = { cmd: command, key, options: { headers: { 'Content-Type': 'application/json' } }, payload: own };
     if (way === 'channel envelope') {
       message.payload = { label: 'main', value: false };
       const { payload, ...envelope } = message;
       envelope.options.headers.padding = '';
       envelope.options.headers.padding = padded(JSON.stringify(envelope).length);
     }
     return window.webkit.messageHandlers.velmoraIpc.postMessage(message)
       .then((reply) => reply, (error) => ({ refused: String(error?.message ?? error) }));`,
    way,
    size,
    await inspectedKey(),
  );
}

describe('request bodies', () => {
  const MiB = 1024 * 1024;
  const over = (limit: number) => `the request body is larger than the limit of ${limit} bytes`;
  const leftFullScreen = { ok: true, value: null };
  it.each([
    ['scheme JSON', MiB, leftFullScreen, { ok: false, value: over(MiB) }],
    [
      // One of the limit is read whole, then refused by the command.
      'scheme raw',
      64 * MiB,
      { ok: false, value: 'set_fullscreen takes a window label and a boolean value' },
      { ok: false, value: over(64 * MiB) },
    ],
    ['channel JSON', MiB, leftFullScreen, { ok: false, value: over(MiB) }],
    ['channel envelope', MiB, leftFullScreen, { refused: over(MiB) }],
  ])(
    'by the %s route are taken at exactly their limit of %d bytes and refused one byte over',
    async (way, limit, taken, refused) => {
      expect(await sendSized(way, limit)).toEqual(taken);
      expect(await sendSized(way, limit + 1)).toEqual(refused);
      expect(program.child.exitCode).toBeNull();
    },
  );
});

// The resident memory of the program's own process (the web view's helpers run apart), in
// MiB: now, or the most it has held since it started.
function residentMiB(field: 'VmRSS' | 'VmHWM' = 'VmRSS'): number {
  const status = readFileSync(`/proc/${program.child.pid}/status`, 'utf8');
  return Number(new RegExp(`${field}:\\s+(\\d+) kB`).exec(status)?.[1]) / 1024;
}

describe('a byte body on the message channel', () => {
  it('that holds no bytes costs the program no more than the web view takes to hand it over', async () => {
    // One text of 1,000 characters, 200,000 times: the web view hands the text over once, but
    // the body written out as text would take 200 MB (it took 570 MiB more).
    const growth = async (command: string) => {
      writeFileSync(`/proc/${program.child.pid}/clear_refs`, '5'); // the peak starts again from here
      const before = residentMiB();
      const outcome = await postEnvelope(
        command,
        'application/octet-stream',
        "Array(200_000).fill('7'.repeat(1000))",
        "{ recording: '1', position: '0' }",
      );
      return { outcome, grown: residentMiB('VmHWM') - before };
    };
    // Refused before the host reads the body: what the web view's copy of it costs, once the
    // allocator keeps what such a body takes.
    await growth('plugin:nowhere|write');
    const handedOver = await growth('plugin:nowhere|write');
    const read = await growth('plugin:fs|write_recording');
    console.log(
      `the program's peak grew ${handedOver.grown.toFixed(0)} MiB for a body refused unread, ` +
        `${read.grown.toFixed(0)} MiB for one read`,
    );
    expect(read.grown).toBeLessThan(handedOver.grown + 64);
    expect(read.outcome).toEqual({
      ok: false,
      value: "the IPC message's body is not an array of bytes: element 0 is not a whole number from 0 to 255",
    });
  });
});

// Posts `text` as the JSON arguments of `command` with the key, as the bridge does, and answers
// how the host took it: { ok, value }.
async function postArguments(
  command: string,
  text: string | { repeat: string; times: number; around?: [string, string] },
): Promise<Json> {
  const key = await inspectedKey();
  return program.session.run(
    `const [command, key, spec] = args;
     const body = typeof spec === 'string' ? spec
       : (spec.around?.[0] ?? '') + spec.repeat.repeat(spec.times) + (spec.around?.[1] ?? '');
     const response = await fetch('ipc://localhost/' + encodeURIComponent(command), { method: 'POST', body,
       headers: { 'Content-Type': 'application/json', 'Velmora-Invoke-Key': key } });
     const value = JSON.parse(await response.text());
     return { ok: response.headers.get('Velmora-Ipc-Status') === 'ok', value };`,
    command,
    key,
    text as Json,
  );
}

// JSON arrays nested `depth` deep, as a spec for postArguments, inside `before` and `after`.
function nestedSpec(
  depth: number,
  before = '',
  after = '',
): { repeat: string; times: number; around: [string, string] } {
  return { repeat: '[', times: depth, around: [before, ']'.repeat(depth) + after] };
}

describe('JSON arguments', () => {
  const tooDeep = 'the JSON arguments are nested deeper than 512 levels';
  const tooLarge = 'the request body is larger than the limit of 1048576 bytes';
  it.each([
    [
      'an event payload 100,000 deep',
      'plugin:event|emit',
      nestedSpec(100_000, '{"event":"deep","payload":', '}'),
      tooDeep,
    ],
    [
      'a window label 100,000 deep',
      'plugin:window|set_fullscreen',
      nestedSpec(100_000, '{"label":', ',"value":true}'),
      tooDeep,
    ],
    ['save options 100,000 deep', 'plugin:dialog|save', nestedSpec(100_000, '{"options":', '}'), tooDeep],
    ['ad options 100,000 deep', 'plugin:plinket|configure', nestedSpec(100_000, '{"options":', '}'), tooDeep],
    ['an application command 100,000 deep', 'quit', nestedSpec(100_000), tooDeep],
    ['save options 1,000,000 deep', 'plugin:dialog|save', nestedSpec(1_000_000, '{"options":', '}'), tooLarge],
    ['an unclosed nest of 600', 'plugin:event|emit', { repeat: '{"a":', times: 600 }, tooDeep],
  ])('are refused when %s, before any command reads them', async (_, command, spec, refusal) => {
    expect(await postArguments(command, spec)).toEqual({ ok: false, value: refusal });
    expect(program.child.exitCode).toBeNull();
  });

  it('reach the page whole at the deepest nesting allowed', async () => {
    const depth = await program.session.run<number>(`
      const received = new Promise((done) => window.velmoraHost.listen('deepest', done));
      const payload = JSON.parse('['.repeat(511) + ']'.repeat(511));
      await window.velmoraHost.invoke('plugin:event|emit', { event: 'deepest', payload });
      let value = await received;
      let depth = 0;
      while (Array.isArray(value)) { depth += 1; value = value[0]; }
      return depth;`);
    expect(depth).toBe(511);
  });

  it('that cost much leave the memory where it was once refused', async () => {
    const before = residentMiB();
    // 66 MB of nested arrays once took the program to 5 GB and left 2.3 GB behind.
    const outcome = await postArguments('plugin:plinket|configure', {
      repeat: '[[],',
      times: 16_500_000,
      around: ['{"options":[', '[]]}'],
    });
    expect(outcome).toEqual({ ok: false, value: tooLarge });
    // The widest arguments within the limits: a third of a million arrays.
    const wide = await postArguments('plugin:plinket|configure', {
      repeat: '[],',
      times: 349_000,
      around: ['{"x":[', '[]],"options":{}}'],
    });
    expect(wide).toEqual({ ok: true, value: null });
    const settled = await waitFor(
      'the memory to return',
      () => {
        const now = residentMiB();
        // Within a little of it: freed memory the allocator keeps for the next request.
        return now < before + 64 ? now : undefined;
      },
      60_000,
    );
    console.log(
      `resident before ${before.toFixed(0)} MiB, after ${settled.toFixed(0)} MiB, peak ${residentMiB('VmHWM').toFixed(0)} MiB`,
    );
  });
});
