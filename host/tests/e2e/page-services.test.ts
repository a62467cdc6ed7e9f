// The interface's own host calls, settings and language inside the real program: the zoom
// guard against real key and wheel input, full screen as the window manager sees it, links
// through the desktop's opener, quitting, and what a later run finds of the user's choices.
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { messageTables } from '../../../ui/locales/testing/message-tables';
import { pluralCategories } from '../../../ui/locales/testing/plural-categories';
import {
  type Display,
  type PlainProgram,
  type Program,
  type Workspace,
  launchProgram,
  openWorkspace,
  registerTestOpener,
  sendKeys,
  startPlain,
  waitFor,
  waitForWindow,
  x11,
} from './harness';

let workspace: Workspace | undefined;
let display: Display;
let home: string;
let openedFile: string;

// The language the first of two runs chooses; the second must find it.
const chosenLanguage = 'de';

beforeAll(async () => {
  workspace = await openWorkspace();
  ({ display, home } = workspace);
  openedFile = registerTestOpener(home);
});

afterAll(async () => {
  await workspace?.close();
});

/** Starts the program and loads the test build's view of the page's modules. */
async function start(): Promise<Program> {
  const program = await launchProgram(display, home);
  await program.session.run(`
    await import('./assets/app-probe.js');
    if (!window.velmoraApp?.host) throw new Error('the probe did not load (not a test build?)');
    return null;`);
  return program;
}

describe('one run', () => {
  let program: Program;
  let window: string;

  beforeAll(async () => {
    program = await start();
    window = await waitForWindow(display, 'Velmora Player');
  });

  afterAll(async () => {
    await program?.stop();
  });

  it('keeps the page at its scale through Ctrl with plus, minus, zero and the wheel', async () => {
    const scale = `return { ratio: devicePixelRatio, width: innerWidth, height: innerHeight, scale: visualViewport.scale };`;
    const before = await program.session.run(scale);
    await program.session.run(`
      window.__zoomInput = [];
      const modifier = (e) => e.key === 'Control' || e.key === 'Shift';
      for (const type of ['keydown', 'wheel'])
        addEventListener(type, (e) => e.ctrlKey && !modifier(e) && __zoomInput.push({ type, key: e.key ?? null, cancelled: e.defaultPrevented }));
      return null;`);
    x11(display, 'xdotool', ['mousemove', '--window', window, '400', '300']);
    await sendKeys(display, window, ['key', 'ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+0', 'ctrl+KP_Add']);
    await sendKeys(display, window, ['keydown', 'ctrl', 'click', '4', 'click', '4', 'click', '5', 'keyup', 'ctrl']);
    const input = await waitFor('the input', async () => {
      const seen =
        await program.session.run<{ type: string; key: string | null; cancelled: boolean }[]>('return __zoomInput;');
      return seen.filter((e) => e.type === 'wheel').length >= 3 && seen.length >= 8 ? seen : undefined;
    });
    expect(input.filter((e) => e.type === 'keydown').map((e) => e.key)).toEqual(['+', '=', '-', '0', '+']);
    expect(input.every((e) => e.cancelled)).toBe(true);
    expect(await program.session.run(scale)).toEqual(before);
  });

  it('lets other shortcuts through', async () => {
    await program.session.run(`
      window.__otherKeys = [];
      addEventListener('keydown', (e) => e.key !== 'Control' && __otherKeys.push({ key: e.key, cancelled: e.defaultPrevented }));
      return null;`);
    await sendKeys(display, window, ['key', 'ctrl+9', 'equal']);
    const seen = await waitFor('the keys', async () => {
      const keys = await program.session.run<{ key: string; cancelled: boolean }[]>('return __otherKeys;');
      return keys.length >= 2 ? keys : undefined;
    });
    expect(seen).toEqual([
      { key: '9', cancelled: false },
      { key: '=', cancelled: false },
    ]);
  });

  it('puts the window into full screen and out of it', async () => {
    const fullScreen = () =>
      x11(display, 'xprop', ['-id', window, '_NET_WM_STATE']).includes('_NET_WM_STATE_FULLSCREEN');
    await program.session.run('await velmoraApp.host.setFullScreen(true); return null;');
    await waitFor('full screen', () => (fullScreen() ? true : undefined));
    await program.session.run('await velmoraApp.host.setFullScreen(false); return null;');
    await waitFor('a normal window', () => (fullScreen() ? undefined : true));
  });

  it('opens an https address with the desktop opener', async () => {
    const url = 'https://velmora.kestrune.com/pair?code=AB12-CD34';
    await program.session.run('await velmoraApp.host.openUrl(args[0]); return null;', url);
    await waitFor('the opener', () =>
      existsSync(openedFile) && readFileSync(openedFile, 'utf8') === url ? true : undefined,
    );
  });

  it('gives the screen size as the usable size of a desktop window', async () => {
    const sizes = await program.session.run(
      'return { usable: velmoraApp.host.usableScreenSize(), screen: { w: screen.width, h: screen.height }, window: innerWidth };',
    );
    expect(sizes).toEqual({ usable: { w: 1920, h: 1080 }, screen: { w: 1920, h: 1080 }, window: 1280 });
  });

  it('sets the flags of a Linux desktop inside the host', async () => {
    expect(await program.session.run('return velmoraApp.host.platform;')).toEqual({
      inHost: true,
      isAndroid: false,
      isIos: false,
      isMobile: false,
      isMacDesktop: false,
      isAndroidHost: false,
    });
  });

  it('has the plural categories of every language in its own rules', async () => {
    const categories = await program.session.run<Record<string, string[]>>(
      `
      const found = {};
      for (const code of args[0]) found[code] = new Intl.PluralRules(code).resolvedOptions().pluralCategories.sort();
      return found;`,
      Object.keys(pluralCategories),
    );
    const wanted = Object.fromEntries(
      Object.entries(pluralCategories).map(([code, forms]) => [code, [...forms].sort()]),
    );
    expect(categories).toEqual(wanted);
  });

  it('renders components again when the language or a setting changes, and saves the settings after the first render', async () => {
    const seen = await program.session.run<string[]>(`
      const { h, render } = velmoraApp.preact;
      const { i18n, settings } = velmoraApp;
      const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      localStorage.removeItem('velmora-player.settings');
      let store;
      const Panel = () => {
        i18n.useLanguage();
        const [current, owner] = settings.useSettingsStore();
        store = owner;
        return h('p', null, i18n.translate('metronome') + ': ' + current.metronome);
      };
      const box = document.createElement('div');
      document.body.append(box);
      const seen = [];
      render(h(Panel, null), box);
      await frame();
      seen.push(box.textContent, JSON.parse(localStorage.getItem('velmora-player.settings')).metronome);
      await i18n.setLanguage('fr');
      await frame();
      seen.push(box.textContent);
      store.patch({ metronome: true });
      await frame();
      seen.push(box.textContent, JSON.parse(localStorage.getItem('velmora-player.settings')).metronome);
      render(null, box);
      box.remove();
      await i18n.setLanguage('en');
      return seen;`);
    expect(seen).toEqual(['Metronome: false', false, 'Métronome: false', 'Métronome: true', true]);
  });

  it('shows a value holding markup as text', async () => {
    const shown = await program.session.run(`
      const { h, render } = velmoraApp.preact;
      const where = '<img id="injected" src="x"><b>bold</b>';
      const box = document.createElement('div');
      document.body.append(box);
      render(h('p', null, velmoraApp.i18n.translate('recordSaved', { where })), box);
      const result = { text: box.textContent, elements: box.querySelectorAll('img, b').length };
      render(null, box);
      box.remove();
      return result;`);
    expect(shown).toEqual({ text: 'Video saved: <img id="injected" src="x"><b>bold</b>', elements: 0 });
  });
});

// Runs of the program as it ships (a driven web view keeps no local storage), each with a
// page script that loads the probe once the page is up, after what runs before the page's own.
function runWith(body: string, atStart = ''): PlainProgram {
  return startPlain(
    display,
    home,
    `${atStart}
     addEventListener('load', async () => {
       const { host, i18n, settings } = (await import(new URL('assets/app-probe.js', location.href).href), velmoraApp);
       ${body}
     });`,
  );
}

describe('the next run', () => {
  it('ends with exit code 0 when the interface quits, and finds the settings and the language again', async () => {
    rmSync(openedFile, { force: true });
    const first = runWith(`
      new settings.SettingsStore().patch({ metronome: true, view: 'player', zoomAreas: { 'button-bc|player': { x: 0.25, y: 0.5, w: 0.3 } } });
      await i18n.setLanguage(${JSON.stringify(chosenLanguage)});
      host.quitApp();`);
    expect(await first.exited).toBe(0);
    expect(existsSync(openedFile)).toBe(false);

    // The top bar's labels as it first enters the page, before it can be painted.
    const second = runWith(
      `
      const current = new settings.SettingsStore().current;
      const found = { firstLabel: await firstLabel, lang: document.documentElement.lang, current: i18n.currentLanguage(),
                      stored: localStorage.getItem('velmora-player.lang'), metronome: current.metronome,
                      view: current.view, zoomAreas: current.zoomAreas, lanes: current.lanes };
      await host.openUrl('https://velmora.kestrune.com/?found=' + encodeURIComponent(JSON.stringify(found)));
      host.quitApp();`,
      `const firstLabel = new Promise((done) =>
         new MutationObserver((_, observer) => {
           const button = document.querySelector('.topbar button[aria-label]');
           if (button) {
             observer.disconnect();
             done(button.getAttribute('aria-label'));
           }
         }).observe(document, { subtree: true, childList: true }));`,
    );
    expect(await second.exited).toBe(0);
    const found = await waitFor('the report', () =>
      existsSync(openedFile) ? readFileSync(openedFile, 'utf8') : undefined,
    );
    expect(JSON.parse(decodeURIComponent(new URL(found).searchParams.get('found') ?? 'null'))).toEqual({
      firstLabel: messageTables[chosenLanguage]!.settings,
      lang: chosenLanguage,
      current: chosenLanguage,
      stored: chosenLanguage,
      metronome: true,
      view: 'player',
      zoomAreas: { 'button-bc|player': { x: 0.25, y: 0.5, w: 0.3 } },
      lanes: true,
    });
  });
});
