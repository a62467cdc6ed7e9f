// The account and the online library in the real program, against the stand-in service (the
// only stand-in; the secret store is a keyring daemon of the test's own).
//
// In the window, driven as a user does: a pairing whose sign-in page reaches the desktop's
// opener, the Library chip, a search and a page change with the requests their timing allows,
// the service failing in each way the dialog must survive, a library piece opened and played,
// two refused tokens, signing out.
//
// Across restarts, as the program ships: a web view under automation keeps its storage in
// memory only, so these runs have no driver; a page script of the test's own does the user's
// clicks and reports what the page shows to the stand-in. There the tokens are sealed on disk
// (searched for in clear through every file of the home folder) and the sign-in survives a
// restart, and while the secret store is locked or missing the user stays signed in and the
// sealed tokens stay on disk.
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { formatMessage } from '../../../ui/app/i18n';
import { type SeenRequest, type StandInService, startStandInService } from '../../../ui/app/testing/stand-in-service';
import { messageTables } from '../../../ui/locales/testing/message-tables';
import { localizedName } from '../../../ui/model/names';
import { readPiece } from '../../../ui/model/reader';
import {
  type Program,
  type SecretStore,
  type Workspace,
  closeWindow,
  homeEnv,
  launchProgram,
  noSessionBus,
  openWorkspace,
  registerTestOpener,
  sendKeys,
  startPlain,
  startSecretStore,
  waitFor,
  waitForWindow,
  x11,
} from './harness';
import { PlayerDriver } from './player-driver';

const say = (key: string, values?: object) => formatMessage(messageTables, 'en', key, values);
const email = 'learner@example.com';
// The service's address is set apart for direction inside our sentence.
const signedInNote = say('accountSignedIn', { email: `\u2068${email}\u2069` });
const api = (path: string) => `/api/app/${path}`;
const listPath = api('library/list');
const statusPath = api('library/status');
const filePath = api('library/file');
const chip = `.chips .chip[title="${say('libraryButton')}"]`;
const accountButton = '.account .account-button';
const odeTitle = localizedName(
  readPiece(readFileSync(resolve(import.meta.dirname, '../../../build/ui/demo/ode-to-joy.velp'))).doc.manifest.meta
    ?.title,
  'en',
);

let workspace: Workspace;
let service: StandInService;
let store: SecretStore;
let opened: string;
// Typed at the keyring's own unlock prompt when a test unlocks it as the user.
const keyringPassword = 'velmora-keys';

beforeAll(async () => {
  workspace = await openWorkspace();
  service = await startStandInService({ interval: 1 });
  store = await startSecretStore(workspace.home, keyringPassword);
  // The stand-in's sign-in page is https on a host of its own; it is never fetched.
  opened = registerTestOpener(workspace.home, ['http', 'https']);
});

afterAll(async () => {
  await service?.close();
  await store?.stop();
  await workspace?.close();
});

const until = (what: string, check: () => Promise<boolean> | boolean, timeoutMs?: number) =>
  waitFor(what, async () => ((await check()) ? true : undefined), timeoutMs);

/** The newest request to `path` once there are `count` of them. */
const nth = (path: string, count: number): Promise<SeenRequest> =>
  waitFor(`request ${count} to ${path}`, () => service.requests.filter((r) => r.path === path)[count - 1]);

/** Every file under `folder` that holds one of `texts`, as UTF-8 or as UTF-16 (how web storage may keep them). */
function filesHolding(folder: string, texts: readonly string[]): string[] {
  const needles = texts.flatMap((text) => [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')]);
  const found: string[] = [];
  // The web view's storage journal comes and goes while a run is ending.
  const contents = (path: string): Buffer => {
    try {
      return readFileSync(path);
    } catch {
      return Buffer.alloc(0);
    }
  };
  const visit = (path: string) => {
    const info = statSync(path, { throwIfNoEntry: false });
    if (info?.isDirectory()) for (const entry of readdirSync(path)) visit(join(path, entry));
    else if (info?.isFile() && needles.some((needle) => contents(path).includes(needle))) found.push(path);
  };
  visit(folder);
  return found;
}

describe('in the window', () => {
  let program: Program;
  let player: PlayerDriver;

  const present = async (selector: string) => (await player.text(selector)) !== null;
  const stored = () =>
    player.run<Record<string, unknown>>(`return JSON.parse(localStorage.getItem('velmora.account'));`);

  async function openSettings(): Promise<void> {
    if (!(await present('.settings'))) await player.openSettings();
    await until('the account group', () => present('.settings .account'));
  }

  async function closeSettings(): Promise<void> {
    await player.click('.settings-head .icon-button');
    await until('the settings panel to close', async () => !(await present('.settings')));
  }

  async function openLibrary(): Promise<void> {
    await player.click(chip);
    await until('the library dialog', () => present('.library-dialog'));
  }

  const dialogClosed = () => until('the library dialog to close', async () => !(await present('.library-dialog')));

  beforeAll(async () => {
    program = await launchProgram(workspace.display, workspace.home, {
      ...store.env,
      VELMORA_TEST_SERVICE: service.base,
    });
    player = new PlayerDriver(workspace.display, program, await waitForWindow(workspace.display, 'Velmora Player'));
    await player.run(`await import('./assets/app-probe.js'); await velmoraApp.i18n.setLanguage('en'); return null;`);
  });

  afterAll(async () => {
    await program?.stop();
  });

  it('says when pairing cannot start, then pairs: the code, the sign-in page at the opener, "Signed in as …" and the Library chip', async () => {
    expect(await present(chip)).toBe(false);
    await openSettings();
    // A 500, an answer that is not JSON and a dropped connection: the group says the site
    // cannot be reached and offers to sign in again.
    for (const mischief of [{ status: 500 }, { status: 200, body: '<html>busy</html>' }, 'drop'] as const) {
      const starts = service.count(api('device/start'));
      service.misbehave(api('device/start'), mischief, mischief === 'drop' ? 2 : 1);
      await player.waitText(accountButton, say('accountSignIn'));
      await player.click(accountButton);
      await player.waitText('.account .account-note.error', say('accountOffline'));
      await until('the button back', () =>
        player.run<boolean>(`return !document.querySelector(args[0]).disabled;`, accountButton),
      );
      expect(service.count(api('device/start'))).toBeGreaterThan(starts);
      expect(await present('.account .account-code')).toBe(false);
      service.behave(api('device/start'));
    }

    const polls = service.count(api('device/poll'));
    // The first poll does not reach the service: polling goes on.
    service.misbehave(api('device/poll'), 'drop');
    await player.click(accountButton);
    const code = await waitFor('a user code', () => service.userCodes[0]);
    await player.waitText('.account .account-code', code);
    expect(await player.text('.account .account-note')).toBe(say('accountPairing'));
    const page = await waitFor('the sign-in page at the opener', () => {
      try {
        return readFileSync(opened, 'utf8') || undefined;
      } catch {
        return undefined;
      }
    });
    expect(page).toBe(`${service.signInPage}?code=${code}`);
    await nth(api('device/poll'), polls + 2);
    player.picture('account-pairing');
    service.approve(code);

    await player.waitText('.account .account-note', signedInNote);
    await until('the Library chip', () => present(chip));
    expect(await player.text(accountButton)).toBe(say('accountSignOut'));
    player.picture('account-signed-in');
    const record = await stored();
    expect(record.refresh).toMatch(/^protected:v1:/);
    expect(record.token).toMatch(/^protected:v1:/);
    expect(record).toMatchObject({ email, deviceId: expect.stringMatching(/^[0-9a-f]{32}$/) });
    // Every request was a POST of JSON as plain text, without cookies.
    for (const seen of service.requests) {
      expect(seen.contentType).toBe('text/plain;charset=UTF-8');
      expect(seen.cookie).toBeUndefined();
    }
    await closeSettings();
  });

  // The list request that the service never answers; the page gives it up at its time limit.
  let stalled: SeenRequest;

  it('says what went wrong in the dialog, never stays stuck, and keeps the sign-in', async () => {
    const before = await stored();
    const next = `.library-pages button[aria-label="${say('libraryNext')}"]`;
    const previous = `.library-pages button[aria-label="${say('libraryPrev')}"]`;
    const pageShown = (page: number) => player.waitText('.library-pages span', say('libraryPage', { page, pages: 2 }));
    const settled = () =>
      until('the list to settle', () => player.run<boolean>(`return !document.querySelector('[aria-busy=true]');`));

    // Never answered: the dialog shows that it loads, and closes at once.
    const sent = service.count(listPath) + 1;
    service.misbehave(listPath, 'stall');
    await openLibrary();
    await player.waitText('.library-note', say('libraryLoading'));
    stalled = await nth(listPath, sent);
    await player.keys('Escape');
    await dialogClosed();

    // Opened again, it lists the library as before.
    await openLibrary();
    await pageShown(1);
    // A 500 on a page change: "could not load", the page shown stays, and going back works.
    service.misbehave(listPath, { status: 500 });
    await player.click(next);
    await player.waitText('.library-note.error', say('libraryFailed'));
    expect(await player.texts('.library-item strong')).toEqual(['Waltz for Buttons', 'Piano Accordion Study']);
    player.picture('library-failed');
    await settled();
    await player.click(previous);
    await until('the message to go', async () => !(await present('.library-note.error')));
    await settled();
    // A dropped connection: the site cannot be reached.
    service.misbehave(listPath, 'drop', 2);
    await player.click(next);
    await player.waitText('.library-note.error', say('libraryOffline'));
    service.behave(listPath);
    await settled();
    await player.click(previous);
    await until('the message to go', async () => !(await present('.library-note.error')));
    await settled();
    await player.click(next);
    await pageShown(2);
    // The piece's download fails with a 500: the message, and the piece can be chosen again.
    service.misbehave(filePath, { status: 500 });
    await player.click('.library-item');
    await player.waitText('.library-note.error', say('libraryFailed'));
    expect(await player.run('return document.querySelector(".library-item").disabled;')).toBe(false);
    await player.keys('Escape');
    await dialogClosed();

    // A success that is not JSON reads as an empty page.
    service.misbehave(listPath, { status: 200, body: '<html>maintenance</html>' });
    await openLibrary();
    await player.waitText('.library-note', say('libraryEmpty'));
    await player.click('.library-dialog .open-close');
    await dialogClosed();

    expect(await stored()).toEqual(before);
    expect(await present(chip)).toBe(true);
  });

  it('asks for one page at opening and at each page change, and searches once, 300 ms after the last key', async () => {
    const lists = service.count(listPath);
    await openLibrary();
    await player.waitText('.library-pages span', say('libraryPage', { page: 1, pages: 2 }));
    expect(await player.texts('.library-item strong')).toEqual(['Waltz for Buttons', 'Piano Accordion Study']);
    expect(await player.run('return document.activeElement?.className;')).toBe('library-search');
    expect(service.count(listPath)).toBe(lists + 1);
    player.picture('library-dialog');

    await player.click(`.library-pages button[aria-label="${say('libraryNext')}"]`);
    await player.waitText('.library-pages span', say('libraryPage', { page: 2, pages: 2 }));
    expect(await player.texts('.library-item strong')).toEqual([odeTitle]);
    expect(service.count(listPath)).toBe(lists + 2);

    // The keys' times and the search field's text as the page sees them.
    await player.run(
      `window.__keys = [];
      document.querySelector('.library-search').addEventListener('input', (event) => window.__keys.push({ at: Date.now(), text: event.target.value }));
      return null;`,
    );
    await player.click('.library-search');
    // A space on page 2: the same (trimmed) search, back on page 1.
    await sendKeys(workspace.display, player.window, ['type', ' ']);
    expect((await nth(listPath, lists + 3)).body).toMatchObject({ q: '', page: 1 });
    await player.waitText('.library-pages span', say('libraryPage', { page: 1, pages: 2 }));

    // Seven keys 60 ms apart: one search, 300 ms after the last. (A loaded machine may hold a
    // key back for longer than that; then the search in force between may be asked for too.)
    await player.run('window.__keys = []; return null;');
    await sendKeys(workspace.display, player.window, ['type', '--delay', '60', 'velmora']);
    await waitFor('the search', () => service.requests.find((r) => r.path === listPath && r.body?.q === 'velmora'));
    const keys = await player.run<{ at: number; text: string }[]>('return window.__keys;');
    expect(keys.map((key) => key.text)).toEqual(
      ['v', 've', 'vel', 'velm', 'velmo', 'velmor', 'velmora'].map((t) => ` ${t}`),
    );
    const searches = service.requests.filter((r) => r.path === listPath).slice(lists + 3);
    const gaps = keys.slice(1).map((key, i) => key.at - keys[i]!.at);
    // Whether a pause between two keys asks for the search in force is the fake-clock test's: a
    // starved page takes a key that waited before a timer that came due meanwhile.
    expect(searches.length).toBeLessThanOrEqual(1 + gaps.filter((gap) => gap >= 290).length);
    // Each search is the text as it stood after a key that no other key followed within 300 ms.
    for (const search of searches) {
      const at = keys.findIndex((key) => key.text.trim() === search.body?.q);
      expect(at, `a key typed before ${JSON.stringify(search.body)}`).toBeGreaterThanOrEqual(0);
      expect(search.body).toEqual({ token: expect.any(String), q: keys[at]!.text.trim(), page: 1 });
      expect(search.at - keys[at]!.at).toBeGreaterThanOrEqual(295);
      if (at < keys.length - 1) expect(gaps[at]).toBeGreaterThanOrEqual(290);
    }
    expect(searches.at(-1)!.body).toMatchObject({ q: 'velmora', page: 1 });
    await until('the found pieces', async () => (await player.texts('.library-item strong')).length === 2);
    expect(await player.texts('.library-item strong')).toEqual(['Waltz for Buttons', odeTitle]);
    expect(await present('.library-pages')).toBe(false);
    // A space more on page 1 leaves the search as it is: nothing is asked.
    await sendKeys(workspace.display, player.window, ['type', ' ']);
    await waitFor('the space', async () =>
      (await player.run<{ text: string }[]>('return window.__keys;')).at(-1)?.text === ' velmora ' ? true : undefined,
    );
    // The page's timers fire in the order they come due: a search would have been sent by now.
    await player.run('await new Promise((done) => setTimeout(done, 700)); return null;');
    expect(service.count(listPath)).toBe(lists + 3 + searches.length);
    player.picture('library-search');
    await player.keys('Escape');
    await dialogClosed();
  });

  it('opens a library piece, which sounds, and its position moves on', async () => {
    const files = service.count(filePath);
    await openLibrary();
    await player.waitText('.library-pages span', say('libraryPage', { page: 1, pages: 2 }));
    await player.click(`.library-pages button[aria-label="${say('libraryNext')}"]`);
    await player.waitText('.library-item strong', odeTitle);
    await player.click('.library-item');
    await dialogClosed();
    await player.waitText('.topbar h1', odeTitle);
    expect(service.count(filePath)).toBe(files + 1);
    expect((await nth(filePath, files + 1)).body).toMatchObject({ id: 'piece-ode-to-joy' });
    expect(await player.shell('shell.state.captionText')).toBe(odeTitle);

    await player.click('[data-action=play]');
    await until('playing', () => player.shell<boolean>('shell.playing'));
    // The loudest sample of the engine's output while it plays, up to 20 s.
    const peak = await player.run<number>(`
      const tap = window.velmoraShell.engineOf().outputTap;
      const analyser = tap.context.createAnalyser();
      tap.connect(analyser);
      const data = new Float32Array(analyser.fftSize);
      let peak = 0;
      for (const end = Date.now() + 20_000; peak < 0.05 && Date.now() < end; ) {
        await new Promise((done) => setTimeout(done, 40));
        analyser.getFloatTimeDomainData(data);
        for (const value of data) peak = Math.max(peak, Math.abs(value));
      }
      tap.disconnect(analyser);
      return peak;`);
    expect(peak).toBeGreaterThan(0.05);
    const from = await player.shell<number>('shell.engineOf().position');
    await until(
      'the position to move on',
      async () => (await player.shell<number>('shell.engineOf().position')) > from + 0.5,
    );
    player.picture('library-piece-playing');
    await player.click('[data-action=play]');
    await until('paused', async () => !(await player.shell<boolean>('shell.playing')));
  });

  it('closes the library and hides its chip when the service refuses the token twice', async () => {
    const refreshes = service.count(api('refresh'));
    const lists = service.count(listPath);
    const statuses = service.count(statusPath);
    // The list, and the check that follows, are refused, each again after a fresh token.
    service.misbehave(listPath, { status: 401 }, 2);
    service.misbehave(statusPath, { status: 401 }, 2);
    // The refusals come fast enough that the dialog may be gone before a poll sees it; the
    // list requests show that it opened.
    await player.click(chip);
    await nth(listPath, lists + 2);
    await dialogClosed();
    await until('the chip to go', async () => !(await present(chip)));
    await nth(statusPath, statuses + 2);
    expect(service.count(listPath)).toBe(lists + 2);
    expect(service.count(api('refresh'))).toBe(refreshes + 2);
    // The tokens the refreshes handed over are the ones sent again.
    const [first, second] = service.requests.filter((r) => r.path === listPath).slice(-2);
    expect(first!.body!.token).not.toBe(second!.body!.token);
    expect(service.issued.access).toContain(second!.body!.token);
  });

  it('signs out: the record keeps only the device id, the service is told, and the group invites to sign in', async () => {
    await openSettings();
    const { deviceId, refresh } = await stored();
    expect(refresh).toMatch(/^protected:v1:/);
    await player.waitText(accountButton, say('accountSignOut'));
    await player.click(accountButton);
    await player.waitText(accountButton, say('accountSignIn'));
    const logout = await nth(api('logout'), 1);
    expect(service.issued.refresh).toContain(logout.body!.refresh_token);
    expect(await stored()).toEqual({ deviceId });
    expect(await present(chip)).toBe(false);
    player.picture('account-signed-out');
  });

  // The exact pace is the library unit test's, with a fake clock; here the real page must give
  // the request up, and not before its limit. The stand-in sees the request arrive and the
  // connection close each a little after the page acts, and a busy machine delays the two
  // unequally, so a second is left for that.
  it('gave up the list request that was never answered, about 20 s after sending it', async () => {
    const abandoned = await waitFor('the stalled request to be given up', () => stalled.abandoned);
    expect(abandoned - stalled.at).toBeGreaterThanOrEqual(19_000);
  });
});

// Each check starts the program afresh, most of them twice.
describe('across restarts, as the program ships', { timeout: 300_000 }, () => {
  const signInButton = say('accountSignIn');
  let runs = 0;

  beforeAll(() => service.behave());

  /**
   * Starts the program without a driver; `steps` (an async function body in the page) drives
   * it with `shown(selector, text?)` and `report(name, value)`. Answers the run, its window
   * and how to wait for a report.
   */
  async function run(env: NodeJS.ProcessEnv, steps: string) {
    const id = `run-${++runs}`;
    const script = `
      // A language of the test's choosing, whatever the machine's locale.
      localStorage.setItem('velmora-player.lang', 'en');
      const pageFetch = window.fetch.bind(window);
      const report = (name, value) => pageFetch(${JSON.stringify(`${service.base}/report/${id}/`)} + name, {
        method: 'POST', headers: { 'Content-Type': 'text/plain;charset=UTF-8' }, body: JSON.stringify(value),
      });
      const shown = (selector, text) => new Promise((done) => {
        const look = () => {
          const found = [...document.querySelectorAll(selector)].find((e) => text === undefined || e.textContent === text);
          if (found) done(found);
          else setTimeout(look, 50);
        };
        look();
      });
      const stored = () => JSON.parse(localStorage.getItem('velmora.account'));
      // Each answer of a vault command, as the page's bridge gets it, is reported as it comes
      // ("vault-1", "vault-2", …), and awaited by vaultAnswered(n).
      const vaultAnswers = [];
      window.fetch = async (input, init) => {
        const response = await pageFetch(input, init);
        if (String(input).startsWith('ipc://localhost/plugin%3Avault')) {
          const text = await response.clone().text();
          const answer = { ok: response.headers.get('Velmora-Ipc-Status') === 'ok', value: text === '' ? null : JSON.parse(text) };
          vaultAnswers.push(answer);
          await report('vault-' + vaultAnswers.length, answer);
        }
        return response;
      };
      const vaultAnswered = (count = 1) => new Promise((done) => {
        const look = () => (vaultAnswers.length >= count ? done(vaultAnswers[count - 1]) : setTimeout(look, 50));
        look();
      });
      addEventListener('load', () => (async () => { ${steps} })().catch((error) => report('failed', { error: String(error) })));`;
    const program = startPlain(workspace.display, workspace.home, script, {
      ...env,
      VELMORA_TEST_SERVICE: service.base,
    });
    const window = await waitForWindow(workspace.display, 'Velmora Player');
    // The page reports once it has loaded and opened its store, as slow as a start.
    const reported = (name: string) =>
      waitFor(
        `the page's report "${name}"`,
        () => {
          const failed = service.requests.find((r) => r.path === `/report/${id}/failed`);
          if (failed) throw new Error(`the page failed: ${JSON.stringify(failed.body)}`);
          return service.requests.find((r) => r.path === `/report/${id}/${name}`)?.body ?? undefined;
        },
        90_000,
      );
    const close = async () => {
      const code = await closeWindow(workspace.display, window, program.exited);
      expect(code, `the exit code; the program said:\n${program.stderr()}`).toBe(0);
    };
    return { program, reported, close };
  }

  // Pairs through the account group; the test confirms the code as soon as it is reported.
  const pairSteps = `
    (await shown('.topbar .icon-button')).click();
    (await shown(${JSON.stringify(accountButton)}, ${JSON.stringify(signInButton)})).click();
    await report('code', { code: (await shown('.account .account-code')).textContent });
    await shown('.account .account-note', ${JSON.stringify(signedInNote)});
    await shown(${JSON.stringify(chip)});
    await report('signed-in', { record: stored() });`;

  async function pair(env: NodeJS.ProcessEnv) {
    const first = await run(env, pairSteps);
    try {
      service.approve(String((await first.reported('code')).code));
      const { record } = (await first.reported('signed-in')) as { record: Record<string, unknown> };
      await first.close();
      return record;
    } finally {
      await first.program.stop();
    }
  }

  const dataFolder = () => join(workspace.home, 'data', 'com.kestrune.player');
  const secrets = () => [...service.issued.refresh, ...service.issued.access];

  it('with the secret store, keeps the tokens sealed on disk and the sign-in for the next run', async () => {
    const record = await pair(store.env);
    expect(record.refresh, JSON.stringify(record)).toMatch(/^protected:v1:/);
    // The record reaches the disk (the web view's storage process may still be writing it as the
    // program ends), and no token is found in clear in any file of the home folder.
    await until(
      'the record on disk',
      () => filesHolding(dataFolder(), [String(record.deviceId), String(record.refresh)]).length > 0,
    );
    expect(secrets().length).toBeGreaterThanOrEqual(2);
    expect(filesHolding(workspace.home, secrets())).toEqual([]);
    // The key is in the desktop's store, where its tools find it.
    const key = spawnSync('secret-tool', ['lookup', 'purpose', 'account-tokens'], {
      env: { ...process.env, HOME: workspace.home, ...store.env },
      encoding: 'utf8',
    });
    expect(key.stdout, key.stderr).toMatch(/^[A-Za-z0-9_-]{43}$/);

    const statuses = service.count(statusPath);
    const refreshes = service.count(api('refresh'));
    const second = await run(
      store.env,
      `await shown(${JSON.stringify(chip)});
      (await shown('.topbar .icon-button')).click();
      await report('signed-in', { record: stored(), note: (await shown('.account .account-note')).textContent });`,
    );
    try {
      const { record: kept, note } = (await second.reported('signed-in')) as {
        record: Record<string, unknown>;
        note: string;
      };
      expect(note).toBe(signedInNote);
      expect(kept.deviceId).toBe(record.deviceId);
      // The stored access token, opened again, served the check: no refresh was needed.
      expect((await nth(statusPath, statuses + 1)).body?.token).toBe(service.issued.access.at(-1));
      expect(service.count(api('refresh'))).toBe(refreshes);
      await second.close();
    } finally {
      await second.program.stop();
    }
    expect(filesHolding(workspace.home, secrets())).toEqual([]);
  });

  // What a run shows once the secret store has answered its first check: the account note,
  // the record, the chip.
  const lookSteps = `
    (await shown('.topbar .icon-button')).click();
    await vaultAnswered();
    const note = (await shown('.account .account-note')).textContent;
    await report('looked', { record: stored(), note, chip: document.querySelector(${JSON.stringify(chip)}) !== null });`;

  async function look(env: NodeJS.ProcessEnv) {
    const run_ = await run(env, lookSteps);
    try {
      const found = (await run_.reported('looked')) as { record: Record<string, unknown>; note: string; chip: boolean };
      await run_.close();
      return found;
    } finally {
      await run_.program.stop();
    }
  }

  // A keyring tool run as the user would, on the store's bus (with no display, as the store
  // has); answers what it printed.
  const keyringTool = (args: string[]): string => {
    const env: NodeJS.ProcessEnv = { ...process.env, ...homeEnv(workspace.home), ...store.env };
    delete env.DISPLAY;
    const result = spawnSync(args[0]!, args.slice(1), {
      env,
      timeout: 60_000,
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    expect(result.status, args.join(' ')).toBe(0);
    return result.stdout;
  };
  const lockKeyring = () =>
    keyringTool([
      'gdbus',
      'call',
      '--session',
      '--timeout',
      '20',
      '--dest',
      'org.freedesktop.secrets',
      '--object-path',
      '/org/freedesktop/secrets',
      '--method',
      'org.freedesktop.Secret.Service.Lock',
      "['/org/freedesktop/secrets/collection/login']",
    ]);

  it('with the keyring locked and its prompt unable to open, stays signed in and keeps the sealed sign-in', async () => {
    const before = (await look(store.env)).record;
    expect(before.refresh).toMatch(/^protected:v1:/);
    lockKeyring();
    // The store's prompt cannot open on this bus (no display).
    const statuses = service.count(statusPath);
    const locked = await look(store.env);
    expect(locked.note).toBe(signedInNote);
    expect(locked.record).toEqual(before);
    expect(locked.chip).toBe(false);
    expect(service.count(statusPath)).toBe(statuses);
  });

  it('without a secret store, stays signed in with the sealed sign-in kept on disk, and asks the library nothing', async () => {
    const before = (await look(store.env)).record;
    const statuses = service.count(statusPath);
    const missing = await look(noSessionBus(workspace.home));
    // The same installation, still signed in; the sealed tokens are not lost.
    expect(missing.note).toBe(signedInNote);
    expect(missing.record).toEqual(before);
    expect(missing.chip).toBe(false);
    expect(service.count(statusPath)).toBe(statuses);
    expect(filesHolding(workspace.home, secrets())).toEqual([]);
  });

  // The keyring's own unlock prompt, shown on the test's display as on a desktop, where the
  // user types the password or dismisses it.
  const unlockPrompt = 'Unlock Login Keyring';
  const promptsOnTheDisplay = () =>
    keyringTool(['dbus-update-activation-environment', `DISPLAY=${workspace.display.name}`]);
  const promptShown = () =>
    x11(workspace.display, 'xdotool', ['search', '--onlyvisible', '--name', unlockPrompt]).trim() !== '';
  const promptGone = () =>
    waitFor('the prompt to close', () =>
      spawnSync('xdotool', ['search', '--onlyvisible', '--name', unlockPrompt], { env: workspace.display.env })
        .status !== 0
        ? true
        : undefined,
    );

  // A run that reports the record it starts from and its account group as soon as it shows the
  // sign-in ("waiting"), then the first answer of the vault ("answered").
  const waitSteps = `
    const before = stored();
    (await shown('.topbar .icon-button')).click();
    await shown('.account .account-note', ${JSON.stringify(signedInNote)});
    await report('waiting', { before, chip: document.querySelector(${JSON.stringify(chip)}) !== null });
    const answer = await vaultAnswered();
    await report('answered', { answer, record: stored(), note: document.querySelector('.account .account-note').textContent });`;
  type Waiting = { before: Record<string, unknown>; chip: boolean };
  type Answered = { answer: { ok: boolean; value: unknown }; record: Record<string, unknown>; note: string };

  it('with the keyring locked, shows the sign-in while its prompt waits, and keeps it when the user dismisses the prompt', async () => {
    lockKeyring();
    promptsOnTheDisplay();
    const statuses = service.count(statusPath);
    const refreshes = service.count(api('refresh'));
    const locked = await run(store.env, waitSteps);
    try {
      const prompt = await waitForWindow(workspace.display, unlockPrompt);
      const waiting = (await locked.reported('waiting')) as Waiting;
      expect(promptShown(), 'the sign-in shows while the store asks for its password').toBe(true);
      expect(waiting.before.refresh).toMatch(/^protected:v1:/);
      expect(waiting.chip).toBe(false);
      await sendKeys(workspace.display, prompt, ['key', '--clearmodifiers', 'Escape']);
      const answered = (await locked.reported('answered')) as Answered;
      expect(answered.answer).toEqual({
        ok: false,
        value: { code: 'unavailable', message: 'the secret store stays locked' },
      });
      expect(answered.note).toBe(signedInNote);
      expect(answered.record).toEqual(waiting.before);
      await promptGone();
      await locked.close();
    } finally {
      await locked.program.stop();
    }
    expect(service.count(statusPath)).toBe(statuses);
    expect(service.count(api('refresh'))).toBe(refreshes);
    expect(filesHolding(workspace.home, secrets())).toEqual([]);
  });

  it('with the keyring locked, opens the sealed tokens in the same run once the user unlocks it at its prompt', async () => {
    const statuses = service.count(statusPath);
    const refreshes = service.count(api('refresh'));
    const unlocked = await run(
      store.env,
      `${waitSteps}
      await shown(${JSON.stringify(chip)});
      await report('opened', { record: stored() });`,
    );
    try {
      const prompt = await waitForWindow(workspace.display, unlockPrompt);
      const waiting = (await unlocked.reported('waiting')) as Waiting;
      expect(promptShown(), 'the sign-in shows while the store asks for its password').toBe(true);
      expect(waiting.chip).toBe(false);
      await sendKeys(workspace.display, prompt, ['type', '--delay', '20', keyringPassword]);
      await sendKeys(workspace.display, prompt, ['key', '--clearmodifiers', 'Return']);
      const answered = (await unlocked.reported('answered')) as Answered;
      expect(answered.answer.ok, JSON.stringify(answered.answer)).toBe(true);
      const { record } = (await unlocked.reported('opened')) as { record: Record<string, unknown> };
      // The access token sealed before the keyring was locked served the check: nothing was lost.
      expect(record).toEqual(waiting.before);
      expect((await nth(statusPath, statuses + 1)).body?.token).toBe(service.issued.access.at(-1));
      expect(service.count(api('refresh'))).toBe(refreshes);
      await unlocked.close();
    } finally {
      await unlocked.program.stop();
    }
  });

  it('with a keyring that answers only after the call limit, stays signed in for the run, and the next run opens the tokens', async () => {
    const daemon = Number(
      /uint32 (\d+)/.exec(
        keyringTool([
          'gdbus',
          'call',
          '--session',
          '--dest',
          'org.freedesktop.DBus',
          '--object-path',
          '/org/freedesktop/DBus',
          '--method',
          'org.freedesktop.DBus.GetConnectionUnixProcessID',
          'org.freedesktop.secrets',
        ]),
      )?.[1],
    );
    expect(daemon).toBeGreaterThan(1);
    const statuses = service.count(statusPath);
    const refreshes = service.count(api('refresh'));
    // The keyring daemon holds every call until it goes on.
    process.kill(daemon, 'SIGSTOP');
    let stopped = true;
    const goOn = () => {
      if (stopped) process.kill(daemon, 'SIGCONT');
      stopped = false;
    };
    try {
      const slow = await run(store.env, waitSteps);
      try {
        const answered = (await slow.reported('answered')) as Answered;
        expect(answered.answer).toEqual({
          ok: false,
          value: { code: 'unavailable', message: 'the secret store did not answer in time' },
        });
        expect(answered.note).toBe(signedInNote);
        const { before } = (await slow.reported('waiting')) as Waiting;
        expect(answered.record).toEqual(before);
        goOn();
        await slow.close();
      } finally {
        await slow.program.stop();
      }
    } finally {
      goOn();
    }
    expect(service.count(statusPath)).toBe(statuses);

    // Answering normally again, the store opens the tokens, and the stored access token serves the check.
    const again = await run(
      store.env,
      `await shown(${JSON.stringify(chip)});
      (await shown('.topbar .icon-button')).click();
      await report('signed-in', { note: (await shown('.account .account-note')).textContent });`,
    );
    try {
      expect(((await again.reported('signed-in')) as { note: string }).note).toBe(signedInNote);
      await again.close();
    } finally {
      await again.program.stop();
    }
    expect((await nth(statusPath, statuses + 1)).body?.token).toBe(service.issued.access.at(-1));
    expect(service.count(api('refresh'))).toBe(refreshes);
    expect(filesHolding(workspace.home, secrets())).toEqual([]);
  });
});
