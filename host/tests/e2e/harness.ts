// Runs the real program under a private X server with a window manager and drives its web
// view through WebKitWebDriver attached to the program's automation server.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';

import { checkRunner, type CheckGroup, type CheckRunner } from '../../../ui/testing/page-checks';

export const programPath = resolve(import.meta.dirname, '../../../build/native/velmora-player');

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

/**
 * The probe's first answer other than undefined. The default limit is one that only a hang
 * reaches on two busy cores, and well below a test's own limit, so the failure names the wait.
 */
export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | undefined> | T | undefined,
  timeoutMs = 45_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => (typeof address === 'object' && address ? done(address.port) : fail(new Error('no port'))));
    });
  });
}

// The exit code; a program that could not be started fails at once instead of never ending.
function exitOf(child: ChildProcess): Promise<number | null> {
  const exited = new Promise<number | null>((done, fail) => {
    if (child.exitCode !== null || child.signalCode !== null) done(child.exitCode);
    else {
      child.once('exit', (code) => done(code));
      child.once('error', fail);
    }
  });
  exited.catch(() => undefined);
  return exited;
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = exitOf(child);
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
  await exited;
  clearTimeout(timer);
}

export interface Bus {
  readonly address: string;
  readonly pid: number | undefined;
  stop(): Promise<void>;
}

// A session bus of the test run's own, ended with it. Without one, GLib starts a bus for the
// program wherever the machine has dbus-x11 (and keeps it running), so what a test sees would
// depend on the machine's packages. The bus and what it starts get no display: a password
// prompt of a service on it cannot open on the test display.
export async function startBus(): Promise<Bus> {
  const env: NodeJS.ProcessEnv = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    env,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const exited = exitOf(daemon);
  let printed = '';
  daemon.stdout?.on('data', (chunk: Buffer) => (printed += chunk.toString()));
  const address = await new Promise<string>((done, fail) => {
    daemon.stdout?.on('data', () => printed.includes('\n') && done(printed.trim()));
    exited.then((code) => fail(new Error(`dbus-daemon ended with ${code}`)), fail);
  });
  return { address, pid: daemon.pid, stop: () => stopChild(daemon) };
}

export interface Display {
  readonly name: string;
  readonly env: NodeJS.ProcessEnv;
  readonly bus: Bus;
  stop(): Promise<void>;
}

// A private Xvfb (it picks a free display number itself) with openbox for full screen and
// closing, and a session bus for the programs shown on it. Its keys do not repeat: where the
// server or xdotool is held back between a key's press and release on a busy machine, the
// key would be pressed again (Space cancelling the countdown it started, → a bar too far).
export async function startDisplay(): Promise<Display> {
  const bus = await startBus();
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-r', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let announced = '';
  xvfb.stdio[3]?.on('data', (chunk: Buffer) => (announced += chunk.toString()));
  const number = await waitFor('the X server', () => (announced.includes('\n') ? announced.trim() : undefined)).catch(
    async (error: unknown) => {
      await stopChild(xvfb);
      await bus.stop();
      throw error;
    },
  );
  const name = `:${number}`;
  const env: NodeJS.ProcessEnv = { ...process.env, DISPLAY: name, DBUS_SESSION_BUS_ADDRESS: bus.address };
  delete env.WAYLAND_DISPLAY;
  // A window manager that gave up (say, on a loaded machine) is started again.
  let openboxErrors = '';
  const startOpenbox = () => {
    const child = spawn('openbox', [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    child.stderr?.on('data', (chunk: Buffer) => (openboxErrors += chunk.toString()));
    return child;
  };
  let openbox = startOpenbox();
  await waitFor('the window manager', () => {
    const check = spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, encoding: 'utf8' });
    if (check.stdout.includes('window id')) return true;
    if (openbox.exitCode !== null || openbox.signalCode !== null) openbox = startOpenbox();
    return undefined;
  }).catch(async (error: unknown) => {
    await stopChild(openbox);
    await stopChild(xvfb);
    await bus.stop();
    throw new Error(`${String(error)}\nopenbox: ${openboxErrors}`);
  });
  return {
    name,
    env,
    bus,
    async stop() {
      await stopChild(openbox);
      await stopChild(xvfb);
      await bus.stop();
    },
  };
}

export function makeHome(): string {
  return mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
}

/** The processes started with `home` as their home folder, all of them a test's own. */
function processesAt(home: string): number[] {
  const entry = `\0HOME=${home}\0`;
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return `\0${readFileSync(`/proc/${pid}/environ`, 'latin1')}`.includes(entry);
      } catch {
        return false; // ended meanwhile, or not ours to read
      }
    })
    .map(Number);
}

export function removeHome(home: string): void {
  // The web view's helper processes outlive the window's and may go on writing their storage
  // and caches there; on a busy machine they did for over 40 s. The run is over, so they end.
  for (const pid of processesAt(home)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  // A killed process lets go of its files as it is reaped, a moment later.
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
}

/**
 * The running web processes of the program `pid`. WebKit starts each in a bubblewrap sandbox:
 * they are the children of its children.
 */
export function webProcessesOf(pid: number): number[] {
  const parents = new Map<number, number>();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      parents.set(Number(name), Number(/^PPid:\s+(\d+)$/m.exec(readFileSync(`/proc/${name}/status`, 'latin1'))?.[1]));
    } catch {
      // ended meanwhile
    }
  }
  const descends = (child: number) => {
    for (let parent = parents.get(child); parent !== undefined && parent > 1; parent = parents.get(parent))
      if (parent === pid) return true;
    return false;
  };
  const program = (child: number) => {
    try {
      return basename(readlinkSync(`/proc/${child}/exe`));
    } catch {
      return ''; // ended (a process that has ended but is not yet reaped has no program either)
    }
  };
  return [...parents.keys()].filter((child) => descends(child) && program(child) === 'WebKitWebProcess');
}

export function homeEnv(home: string): NodeJS.ProcessEnv {
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_RUNTIME_DIR: home,
  };
}

// A display and a home folder of their own, for one test file or one benchmark run.
export interface Workspace {
  readonly display: Display;
  readonly home: string;
  close(): Promise<void>;
}

export async function openWorkspace(): Promise<Workspace> {
  const display = await startDisplay();
  const home = makeHome();
  return {
    display,
    home,
    async close() {
      await display.stop();
      removeHome(home);
    },
  };
}

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export class Session {
  constructor(
    private readonly base: string,
    private readonly id: string,
  ) {}

  private async call(method: string, path: string, body?: unknown): Promise<Json> {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { value: Json };
    if (!response.ok) throw new Error(`WebDriver ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  // Runs `body` as an async function in the page; its arguments are `args`.
  async run<T = Json>(body: string, ...args: Json[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error?.message ?? error) }));`;
    const result = (await this.call('POST', '/execute/async', { script, args })) as {
      ok: boolean;
      value?: T;
      error?: string;
    };
    if (!result.ok) throw new Error(result.error);
    return result.value as T;
  }

  // How long a script run by `run` may take before the driver gives up (30 s unless set).
  async setScriptTimeout(ms: number): Promise<void> {
    await this.call('POST', '/timeouts', { script: ms });
  }

  // Clicks the first element that matches `selector` as the WebDriver standard does: for an
  // option of a drop-down, that is choosing it.
  async clickElement(selector: string): Promise<void> {
    const found = (await this.call('POST', '/element', { using: 'css selector', value: selector })) as Record<
      string,
      string
    >;
    const id = Object.values(found)[0];
    if (id === undefined) throw new Error(`no element ${selector}`);
    await this.call('POST', `/element/${id}/click`, {});
  }

  // Goes to `url` as a user typing it would, and waits for the new page to finish loading.
  async navigate(url: string): Promise<void> {
    await this.call('POST', '/url', { url });
  }

  // Waits until the app's own page has loaded with its bridge. A script that meets the page
  // still loading (a session attached to a page loaded again) may fail: it is asked again,
  // unless the driver has ended the session.
  async appPage(): Promise<void> {
    await waitFor('the page', async () =>
      (await this.run<boolean>('return document.readyState === "complete" && !!window.velmoraHost;').catch(
        (error: unknown) => {
          if (sessionEnded(error)) throw error;
          return false;
        },
      ))
        ? true
        : undefined,
    );
  }

  // An IPC call from the page: its value, or the rejection it got.
  async invoke(command: string, args: Json = {}): Promise<{ ok: boolean; value: Json }> {
    return this.run(
      `try { return { ok: true, value: await window.velmoraHost.invoke(args[0], args[1]) }; }
       catch (error) { return { ok: false, value: error instanceof Error ? String(error) : error }; }`,
      command,
      args,
    );
  }

  async close(): Promise<void> {
    await fetch(`${this.base}/session/${this.id}`, { method: 'DELETE', signal: AbortSignal.timeout(2000) }).catch(
      () => undefined,
    );
  }
}

/** The IPC key as the page's bridge sends it, caught from one of the page's own requests. */
export function caughtInvokeKey(session: Session): Promise<string> {
  return session.run<string>(`
    const realFetch = window.fetch;
    let key = '';
    window.fetch = (url, init) => { key = new Headers(init?.headers).get('Velmora-Invoke-Key') ?? ''; return realFetch(url, init); };
    try { await window.velmoraHost.invoke('plugin:window|set_fullscreen', { label: 'main', value: false }); }
    finally { window.fetch = realFetch; }
    return key;`);
}

/**
 * Imports one of the test build's probe modules into the app's page and waits until
 * `loaded` (an expression in the page) holds; answers the policy violations seen meanwhile.
 * The probes are modules of the page's own origin, so its policy lets them in.
 */
export async function importProbe(session: Session, file: string, loaded: string): Promise<string[]> {
  return session.run<string[]>(
    `const violations = [];
    document.addEventListener('securitypolicyviolation', (event) => violations.push(event.violatedDirective));
    await import(args[0]);
    if (!(${loaded})) throw new Error(args[0] + ' did not load (not a test build?)');
    return violations;`,
    file,
  );
}

/**
 * The typed runner of a group's page checks in the program's page, once a probe installed
 * them; `session` is asked at each call, so a runner can be made before the program starts.
 */
export function webViewChecks<G extends CheckGroup>(session: () => Session, group: G): CheckRunner<G> {
  return checkRunner(group, (g, name, args) =>
    session().run(`return await velmoraChecks[args[0]][args[1]](...args[2]);`, g, name, args as Json[]),
  );
}

export interface Program {
  readonly child: ChildProcess;
  readonly exited: Promise<number | null>;
  readonly session: Session;
  // Opens a fresh session: the driver ends its session when the page's web process ends.
  reattach(): Promise<Session>;
  stderr(): string;
  stop(): Promise<void>;
}

// Whether a WebDriver call failed because the driver has ended the session.
function sessionEnded(error: unknown): boolean {
  return String(error).includes('"invalid session id"');
}

// A new WebDriver session on the program's main web view, once its app page has loaded.
async function attachSession(base: string): Promise<Session> {
  const id = await waitFor(
    'a WebDriver session',
    async () => {
      try {
        const response = await fetch(`${base}/session`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ capabilities: { alwaysMatch: {} } }),
        });
        if (!response.ok) return undefined;
        const answer = (await response.json()) as { value: { sessionId: string } };
        return answer.value.sessionId;
      } catch {
        return undefined;
      }
    },
    60_000,
  );
  const session = new Session(base, id);
  // The driver's own 30 s for a script is reached by a scene rendered or recorded on two busy
  // cores; this limit only a hang reaches, below a test's own.
  await session.setScriptTimeout(90_000);
  await session.appPage();
  return session;
}

// Starts the program in `home` on the display and attaches a WebDriver session to it. A web view
// under automation keeps its web storage in memory only: what must reach the disk, or outlive a
// restart, is tested in runs without a driver (startPlain).
export async function launchProgram(
  display: Display,
  home: string,
  extraEnv: NodeJS.ProcessEnv = {},
): Promise<Program> {
  const inspectorPort = await freePort();
  const env = {
    ...display.env,
    ...homeEnv(home),
    ...extraEnv,
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
  };
  const child = spawn(programPath, ['--automation'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  child.stderr?.on('data', (chunk: Buffer) => (errors += chunk.toString()));
  const exited = exitOf(child);

  const driverPort = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
    env,
    stdio: 'ignore',
  });
  const base = `http://127.0.0.1:${driverPort}`;
  try {
    let session = await attachSession(base);
    return {
      child,
      exited,
      get session() {
        return session;
      },
      async reattach() {
        await session.close();
        // The driver ends the session of a page whose process ended, also one attached just
        // before it heard of the ending: such a session is attached again.
        session = await waitFor('a session on the page loaded again', () =>
          attachSession(base).catch((error: unknown) => {
            if (sessionEnded(error)) return undefined;
            throw error;
          }),
        );
        return session;
      },
      stderr: () => errors,
      async stop() {
        await session.close();
        await stopChild(driver);
        await stopChild(child);
      },
    };
  } catch (error) {
    await stopChild(driver);
    await stopChild(child);
    throw new Error(`${String(error)}\nprogram stderr:\n${errors}`, { cause: error });
  }
}

// xdotool / xprop against the program's window on the test display.
export function x11(display: Display, command: string, args: string[]): string {
  const result = spawnSync(command, args, { env: display.env, encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

export function windowOf(display: Display, title: string, except: ReadonlySet<string> = new Set()): string {
  const ids = x11(display, 'xdotool', ['search', '--onlyvisible', '--name', title]).trim().split('\n');
  const id = ids.find((found) => found !== '' && !except.has(found));
  if (!id) throw new Error(`no window named ${title}`);
  return id;
}

// Whether the window manager has framed the window, as it does every window that can take
// the focus; a popup or a window still being set up has no frame.
function isFramed(display: Display, window: string): boolean {
  try {
    return x11(display, 'xprop', ['-id', window, '_NET_FRAME_EXTENTS']).includes('=');
  } catch {
    return false;
  }
}

// The window's title; empty for a window that has gone (xdotool fails when a window goes away
// while it looks).
function windowName(display: Display, window: string): string {
  try {
    return x11(display, 'xdotool', ['getwindowname', window]).trim();
  } catch {
    return '';
  }
}

// The visible windows of a process that the window manager has framed (xdotool exits with 1
// when there are none).
export function windowsOfProcess(display: Display, pid: number): string[] {
  const found = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], {
    env: display.env,
    encoding: 'utf8',
  });
  return found.stdout.split('\n').filter((id) => id !== '' && isFramed(display, id));
}

// The window named `title` once it is shown and the window manager has framed it; a program
// starting on a busy machine may take a minute.
export function waitForWindow(
  display: Display,
  title: string,
  timeoutMs = 60_000,
  except: ReadonlySet<string> = new Set(),
): Promise<string> {
  return waitFor(
    `the window "${title}"`,
    () => {
      try {
        const id = windowOf(display, title, except);
        return isFramed(display, id) ? id : undefined;
      } catch {
        return undefined;
      }
    },
    timeoutMs,
  );
}

export interface Geometry {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

// The window's inside, in screen coordinates.
export function geometryOf(display: Display, window: string): Geometry {
  const info = x11(display, 'xwininfo', ['-id', window]);
  const field = (name: string) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
  };
}

// Keyboard input goes to the focused window only: `xdotool <args>` is sent once the window
// manager has given `window` the focus.
export async function sendKeys(
  display: Display,
  window: string,
  args: string[],
  focusTimeoutMs = 15_000,
): Promise<void> {
  await waitFor(
    'the focus',
    () => {
      if (x11(display, 'xdotool', ['getwindowfocus']).trim() === window) return true;
      x11(display, 'xdotool', ['windowactivate', window]);
      return undefined;
    },
    focusTimeoutMs,
  );
  x11(display, 'xdotool', args);
}

function settled<T>(promise: Promise<T>, ms: number): Promise<{ done: true; value: T } | { done: false }> {
  return Promise.race([
    promise.then((value) => ({ done: true as const, value })),
    sleep(ms).then(() => ({ done: false as const })),
  ]);
}

// Closes the window through the window manager, as its close button does, and answers the exit
// code. A request that comes before the window manager has taken the window is lost, so it is
// sent again until the program has ended.
export async function closeWindow(
  display: Display,
  window: string,
  exited: Promise<number | null>,
): Promise<number | null> {
  return waitFor('the program to end', async () => {
    spawnSync('wmctrl', ['-i', '-c', window], { env: display.env });
    const outcome = await settled(exited, 1000);
    return outcome.done ? { code: outcome.value } : undefined;
  }).then(({ code }) => code);
}

// Opens the save dialog from the page with `options` and answers it as a user does: types `name`
// over the proposed one if given, accepts, confirms replacing an existing file when asked.
// Answers the value the page's call got.
export async function saveThroughDialog(
  display: Display,
  program: Program,
  options: Json,
  name?: string,
): Promise<Json> {
  await program.session.run(
    `window.__saved = window.velmoraHost.invoke('plugin:dialog|save', { options: args[0] }); return null;`,
    options,
  );
  return answerSaveDialog(display, program, name === undefined ? { accept: true } : { accept: true, name });
}

// The save dialogs answered on each display.
const answeredDialogs = new WeakMap<Display, Set<string>>();

export type DialogAnswer = { readonly accept: true; readonly name?: string } | { readonly accept: false };

// Answers the save dialog that the page has opened, whose outcome the page keeps as the promise
// `window.__saved`: accepts (with `name` typed over the proposed one, if given; confirming
// replacing an existing file when asked) or cancels. Answers the value that promise gave.
export async function answerSaveDialog(display: Display, program: Program, answer: DialogAnswer): Promise<Json> {
  // A dialog answered before may still be shown for a while, closing, on a busy machine.
  const answered = answeredDialogs.get(display) ?? new Set<string>();
  answeredDialogs.set(display, answered);
  const dialog = await waitForWindow(display, 'Save File', undefined, answered);
  answered.add(dialog);
  if (answer.accept && answer.name !== undefined) {
    await sendKeys(display, dialog, ['key', '--clearmodifiers', 'ctrl+a']);
    await sendKeys(display, dialog, ['type', '--delay', '20', answer.name]);
  }
  await sendKeys(display, dialog, ['key', '--clearmodifiers', answer.accept ? 'Return' : 'Escape']);
  // The program's own main window: the display may show another window under its name.
  const pid = program.child.pid ?? 0;
  const main = await waitFor('the main window', () =>
    windowsOfProcess(display, pid).find((id) => windowName(display, id) === 'Velmora Player'),
  );
  return waitFor('the chosen path', async () => {
    const state = await program.session.run<{ done: boolean; value: Json }>(`
      const pending = {};
      const value = await Promise.race([window.__saved, new Promise((done) => setTimeout(() => done(pending), 200))]);
      return value === pending ? { done: false, value: null } : { done: true, value };`);
    if (state.done) return { value: state.value };
    // GTK asks in a window of its own before it replaces a file; a save dialog offered again
    // after a failed save is not that question.
    const question = windowsOfProcess(display, pid).find(
      (id) => id !== main && id !== dialog && windowName(display, id) !== 'Save File',
    );
    // A question that does not take the focus soon may be one already answered and closing.
    if (question)
      await sendKeys(display, question, ['key', '--clearmodifiers', 'Return'], 2_000).catch(() => undefined);
    return undefined;
  }).then(({ value }) => value);
}

export interface PlainProgram {
  readonly pid: number | undefined;
  readonly exited: Promise<number | null>;
  stderr(): string;
  stop(): Promise<void>;
}

// Starts the program as it ships (no automation), with a page script of the test's own, in the
// working folder `cwd` (the test's own unless told).
export function startPlain(
  display: Display,
  home: string,
  pageScript: string,
  extraEnv: NodeJS.ProcessEnv = {},
  cwd?: string,
): PlainProgram {
  const script = join(home, `page-${Date.now()}.js`);
  writeFileSync(script, pageScript);
  const child = spawn(programPath, [], {
    cwd,
    env: { ...display.env, ...homeEnv(home), ...extraEnv, VELMORA_TEST_PAGE_SCRIPT: script },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let errors = '';
  child.stderr?.on('data', (chunk: Buffer) => (errors += chunk.toString()));
  return { pid: child.pid, exited: exitOf(child), stderr: () => errors, stop: () => stopChild(child) };
}

// Registers a handler for addresses of the given schemes (https: unless told) that writes the
// address it gets to a file; answers that file's path.
export function registerTestOpener(home: string, schemes: readonly string[] = ['https']): string {
  const opened = join(home, 'opened.txt');
  const script = join(home, 'opener.sh');
  // Written beside and renamed, so a test polling for the file never reads half of it.
  writeFileSync(script, `#!/bin/sh\nprintf '%s' "$1" > '${opened}.part' && mv '${opened}.part' '${opened}'\n`);
  chmodSync(script, 0o755);
  const applications = join(home, 'data', 'applications');
  mkdirSync(applications, { recursive: true });
  const types = schemes.map((scheme) => `x-scheme-handler/${scheme}`);
  writeFileSync(
    join(applications, 'velmora-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test opener\nExec=${script} %u\nMimeType=${types.join(';')};\n`,
  );
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(
    join(home, 'config', 'mimeapps.list'),
    `[Default Applications]\n${types.map((type) => `${type}=velmora-test-opener.desktop\n`).join('')}`,
  );
  return opened;
}

export interface SecretStore {
  /** The environment that puts a program on this store's bus (DBUS_SESSION_BUS_ADDRESS). */
  readonly env: NodeJS.ProcessEnv;
  stop(): Promise<void>;
}

// A session bus of its own with a keyring daemon whose login collection is unlocked with
// `password` (a newline unless told; without one no login collection is made), keeping its
// files in `home`. The daemon ends with the bus.
export async function startSecretStore(home: string, password = '\n'): Promise<SecretStore> {
  const bus = await startBus();
  const env: NodeJS.ProcessEnv = { ...process.env, ...homeEnv(home), DBUS_SESSION_BUS_ADDRESS: bus.address };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const keyring = spawnSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    env,
    input: password,
    // The daemon it leaves behind would hold a pipe open for good.
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  if (keyring.status !== 0) {
    await bus.stop();
    throw new Error(`gnome-keyring-daemon --unlock ended with ${String(keyring.status)}`);
  }
  return { env: { DBUS_SESSION_BUS_ADDRESS: bus.address }, stop: () => bus.stop() };
}

/** The environment of a program that finds no session bus at all. */
export function noSessionBus(home: string): NodeJS.ProcessEnv {
  return { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}` };
}
