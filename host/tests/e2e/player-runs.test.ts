// The player as it ships (no automation: a driven web view keeps no local storage and gets no
// file chooser), each run with a page script of the test's own that reports what the page
// shows through the desktop opener. A damaged archive is chosen in the real file chooser,
// and the choices of the settings panel are found again by the next run.
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { formatMessage } from '../../../ui/app/i18n';
import { messageTables } from '../../../ui/locales/testing/message-tables';
import { pieceEntries, writeArchive } from '../../../ui/model/testing/archive';
import { samplePiece } from '../../../ui/model/testing/pieces';
import {
  type Display,
  type PlainProgram,
  type Workspace,
  geometryOf,
  openWorkspace,
  registerTestOpener,
  sendKeys,
  startPlain,
  waitFor,
  waitForWindow,
  windowsOfProcess,
} from './harness';
import { dialogShown, picture } from './player-driver';

let workspace: Workspace | undefined;
let display: Display;
let home: string;
let openedFile: string;

beforeAll(async () => {
  workspace = await openWorkspace();
  ({ display, home } = workspace);
  openedFile = registerTestOpener(home);
});

afterAll(async () => {
  await workspace?.close();
});

interface Point {
  x: number;
  y: number;
}

/**
 * A run whose page script gets `report(step, data)`, `until(test)` (resolves with the first
 * truthy value of `test`), `centre(selector)`, `text(selector)` and the probe's modules.
 */
function runWith(body: string): PlainProgram {
  rmSync(openedFile, { force: true });
  return startPlain(
    display,
    home,
    `addEventListener('load', async () => {
       await import(new URL('assets/app-probe.js', location.href).href);
       const { host, i18n } = velmoraApp;
       const report = (step, data = {}) =>
         host.openUrl('https://velmora.kestrune.com/?report=' + encodeURIComponent(JSON.stringify({ step, ...data })));
       const until = async (test) => {
         for (const given = Date.now() + 90_000; ; ) {
           const value = test();
           if (value) return value;
           if (Date.now() > given) throw new Error('gave up waiting until ' + test);
           await new Promise((done) => setTimeout(done, 50));
         }
       };
       const centre = (selector) => {
         const box = document.querySelector(selector).getBoundingClientRect();
         return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
       };
       const text = (selector) => document.querySelector(selector)?.textContent ?? null;
       // A script that breaks says so at once, instead of leaving its report to time out.
       try {
         ${body}
       } catch (error) {
         report('broken', { error: String(error), stack: error?.stack ?? null });
       }
     });`,
  );
}

/** The page's next report of `step`; the report is taken, so the next one can be told apart. */
async function reportOf<T = Record<string, unknown>>(step: string): Promise<T> {
  const found = await waitFor(
    `the report "${step}"`,
    () => {
      if (!existsSync(openedFile)) return undefined;
      const data = JSON.parse(
        decodeURIComponent(new URL(readFileSync(openedFile, 'utf8')).searchParams.get('report') ?? 'null'),
      ) as {
        step: string;
      } & T;
      if (data.step === 'broken') throw new Error(`the page's script broke before "${step}": ${JSON.stringify(data)}`);
      return data.step === step ? data : undefined;
    },
    120_000,
  );
  rmSync(openedFile, { force: true });
  return found;
}

async function clickAt(window: string, point: Point): Promise<void> {
  const inside = geometryOf(display, window);
  await sendKeys(display, window, [
    'mousemove',
    String(Math.round(inside.x + point.x)),
    String(Math.round(inside.y + point.y)),
    'click',
    '1',
  ]);
}

describe('the open dialog', () => {
  it(
    'keeps the open piece on a damaged archive chosen in the file chooser, and says why in the language chosen',
    { timeout: 240_000 },
    async () => {
      const damaged = join(home, 'damaged.velp');
      writeFileSync(
        damaged,
        writeArchive({ ...pieceEntries(samplePiece()), 'score.json': new TextEncoder().encode('{"ppq": 96,') }),
      );
      const run = runWith(`
      await i18n.setLanguage('de');
      const menu = await until(() => document.querySelector('select.demo'));
      menu.value = 'ode-to-joy';
      menu.dispatchEvent(new Event('change', { bubbles: true }));
      await until(() => document.querySelector('.transport'));
      await report('ready', { open: centre('.topbar .chip') });
      await until(() => document.querySelector('.open-choose'));
      await report('dialog', { choose: centre('.open-choose') });
      await until(() => document.querySelector('.message.error'));
      await report('error', {
        error: text('.message.error'),
        heading: text('.topbar h1'),
        dialog: document.querySelector('.open-dialog') !== null,
        transport: document.querySelector('.transport') !== null,
      });
      // The test presses F9 once it has its picture.
      await new Promise((done) => addEventListener('keydown', (event) => event.code === 'F9' && done()));
      host.quitApp();`);
      try {
        const window = await waitForWindow(display, 'Velmora Player');
        const ready = await reportOf<{ open: Point }>('ready');
        await clickAt(window, ready.open);
        const dialog = await reportOf<{ choose: Point }>('dialog');
        await clickAt(window, dialog.choose);
        // The chooser is the program's other window; keys reach it once it is shown.
        const chooser = await waitFor('the file chooser', () =>
          windowsOfProcess(display, run.pid ?? 0).find((other) => other !== window),
        );
        await dialogShown(display, chooser);
        picture(display, chooser, 'file-chooser');
        await sendKeys(display, chooser, ['key', '--clearmodifiers', 'ctrl+l']);
        await sendKeys(display, chooser, ['type', '--delay', '20', damaged]);
        await sendKeys(display, chooser, ['key', '--clearmodifiers', 'Return']);
        const shown = await reportOf('error');
        picture(display, window, 'damaged-archive-de');
        await sendKeys(display, window, ['key', 'F9']);
        expect(shown).toEqual({
          step: 'error',
          error: formatMessage(messageTables, 'de', 'error.bad-json'),
          heading: 'Ode an die Freude',
          dialog: false,
          transport: true,
        });
        expect(await run.exited).toBe(0);
      } finally {
        await run.stop();
      }
    },
  );
});

describe('the next run', () => {
  it('finds every choice made in the settings panel again', { timeout: 240_000 }, async () => {
    // Every control of the panel, set away from its default, as a user would.
    const choices = {
      selects: {
        view: 'player',
        labels: 'finger',
        names: 'german',
        chords: 'words',
        chordNotes: 'full',
        octaves: 'scientific',
      },
      checks: { duplicates: true, lanes: false, staff: false, immersive: true, demos: false },
      hands: { hiddenL: true, silentR: true },
      delay: 5,
      video: { record: true, recordFormat: 'portrait', caption: false, siteName: 'example.org' },
      language: 'fr',
    };
    const first = runWith(`
      const choices = ${JSON.stringify(choices)};
      document.querySelector('.topbar .icon-button').click();
      // The Video group is there once the formats are found.
      await until(() => document.querySelector('.settings .field.caption'));
      const set = (element, value) => {
        element.value = value;
        element.dispatchEvent(new Event(element.type === 'range' || element.type === 'text' ? 'input' : 'change', { bubbles: true }));
      };
      const selects = [...document.querySelectorAll('.settings-group:first-child select')];
      Object.values(choices.selects).forEach((value, i) => set(selects[i], value));
      const [duplicates, lanes, staff, immersive, record, caption] = [...document.querySelectorAll('.settings .check > input')].filter((input) => !input.closest('.toggles'));
      for (const box of [duplicates, lanes, staff, immersive, record]) box.click();
      await until(() => !document.querySelector('.settings input[placeholder="example.com"]').disabled);
      set(document.querySelector('.settings input[placeholder="example.com"]'), choices.video.siteName);
      set(document.querySelector('.settings select:has(option[value=portrait])'), choices.video.recordFormat);
      caption.click();
      await until(() => !document.querySelector('.settings input[type=range]').disabled);
      set(document.querySelector('.settings input[type=range]'), String(choices.delay));
      const hands = document.querySelectorAll('.toggles');
      hands[0].querySelectorAll('input')[0].click();
      hands[1].querySelectorAll('input')[1].click();
      [...document.querySelectorAll('.settings .check > input')].at(-1).click();
      set(document.querySelector('.settings select:has(option[value=fr])'), choices.language);
      // A language is taken, and stored, once its table is in.
      await until(() => document.documentElement.lang === choices.language);
      await report('changed', { stored: JSON.parse(localStorage.getItem('velmora-player.settings')) });
      host.quitApp();`);
    expect((await reportOf<{ stored: Record<string, unknown> }>('changed')).stored).toMatchObject({
      ...choices.selects,
      ...choices.checks,
      ...choices.video,
      immersiveDelay: 5,
      hidden: { R: false, L: true },
      silent: { R: true, L: false },
    });
    expect(await first.exited).toBe(0);

    const second = runWith(`
      await until(() => document.querySelector('.topbar'));
      document.querySelector('.topbar .icon-button').click();
      await until(() => document.querySelector('.settings .field.caption'));
      const checks = [...document.querySelectorAll('.settings .check > input')];
      const named = checks.filter((input) => !input.closest('.toggles'));
      const hands = [...document.querySelectorAll('.toggles')].map((row) => [...row.querySelectorAll('input')].map((input) => input.checked));
      await report('found', {
        selects: [...document.querySelectorAll('.settings-group:first-child select')].map((select) => select.value),
        checks: named.map((input) => input.checked),
        hands,
        delay: document.querySelector('.settings input[type=range]').value,
        recordFormat: document.querySelector('.settings select:has(option[value=portrait])').value,
        siteName: document.querySelector('.settings input[placeholder="example.com"]').value,
        language: document.documentElement.lang,
        heading: text('.settings-head h2'),
        demoMenu: document.querySelector('select.demo') !== null,
      });
      host.quitApp();`);
    expect(await reportOf('found')).toEqual({
      step: 'found',
      selects: Object.values(choices.selects),
      checks: [true, false, false, true, true, false, false],
      hands: [
        [false, true],
        [true, false],
      ],
      delay: '5',
      recordFormat: 'portrait',
      siteName: 'example.org',
      language: 'fr',
      heading: formatMessage(messageTables, 'fr', 'settings'),
      demoMenu: false,
    });
    expect(await second.exited).toBe(0);
  });
});
