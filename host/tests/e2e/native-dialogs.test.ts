// The desktop's own parts of the program as a user meets them: the file chooser of the open
// dialog. It runs without a WebDriver session, because a web view under automation answers its
// file choosers itself; the page script of the test reports through the link opener.
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  type PlainProgram,
  type Workspace,
  geometryOf,
  openWorkspace,
  registerTestOpener,
  sendKeys,
  startPlain,
  waitFor,
  waitForWindow,
} from './harness';
import { picture } from './player-driver';

let workspace: Workspace | undefined;
let program: PlainProgram | undefined;
let reports: string;
let pieces: string;

// Opens the open dialog whenever it is closed, and reports (all that happened so far, each time)
// where its choose button is, which file each choice gave and whether the dialog is open when
// the window gets the focus back.
const pageScript = `
const happened = [];
const report = (what) => {
  happened.push(what);
  window.velmoraHost.invoke('plugin:opener|open_url',
    { url: 'https://report.test/?' + encodeURIComponent(JSON.stringify(happened)) });
};
document.addEventListener('change', (e) => report('chosen ' + [...(e.target.files ?? [])].map((f) => f.name).join(',')), true);
addEventListener('focus', () => report('focus, dialog ' + (document.querySelector('.open-dialog') ? 'open' : 'closed')));
let shown = null;
setInterval(() => {
  const choose = document.querySelector('.open-choose');
  if (!choose) {
    document.querySelector('.topbar .chip')?.click();
    return;
  }
  if (choose === shown) return;
  shown = choose;
  const b = choose.getBoundingClientRect();
  report('choose at ' + Math.round(b.x + b.width / 2) + ',' + Math.round(b.y + b.height / 2));
}, 200);
`;

beforeAll(async () => {
  workspace = await openWorkspace();
  pieces = join(workspace.home, 'pieces');
  mkdirSync(pieces);
  const demo = (id: string) => resolve(import.meta.dirname, `../../../build/ui/demo/${id}.velp`);
  // Sorted by name, a text file comes first and last.
  writeFileSync(join(pieces, 'a-notes.txt'), 'notes');
  copyFileSync(demo('ode-to-joy'), join(pieces, 'b-piece.velp'));
  copyFileSync(demo('button-accordion-demo'), join(pieces, 'c-piece.VELP'));
  writeFileSync(join(pieces, 'd-notes.txt'), 'notes');
  reports = registerTestOpener(workspace.home, ['https']);
  program = startPlain(workspace.display, workspace.home, pageScript);
}, 60_000);

afterAll(async () => {
  await program?.stop();
  await workspace?.close();
});

// What the page has reported so far, once `done` holds for it.
function reported(what: string, done: (events: string[]) => boolean): Promise<string[]> {
  return waitFor(what, () => {
    if (!existsSync(reports)) return undefined;
    const events = JSON.parse(decodeURIComponent(readFileSync(reports, 'utf8').split('?')[1] ?? '[]')) as string[];
    return done(events) ? events : undefined;
  }, 30_000);
}

// Waits until the window shows the same picture twice in a row: the chooser has shown the folder.
async function shownSteadily(window: string): Promise<void> {
  let last = '';
  await waitFor('the chooser to settle', async () => {
    const now = readFileSync(picture(workspace!.display, window, 'open-chooser-settling')).toString('base64');
    const same = now === last;
    last = now;
    if (!same) await new Promise((done) => setTimeout(done, 300));
    return same ? true : undefined;
  });
}

// Clicks the open dialog's choose button, the `round`th time it is shown, and answers the
// chooser's window once it is there, showing the folder of pieces.
async function openChooser(round: number): Promise<string> {
  const display = workspace!.display;
  const events = await reported(`the open dialog, time ${round}`, (e) => e.filter((x) => x.startsWith('choose at')).length >= round);
  const [x, y] = events.filter((e) => e.startsWith('choose at')).at(-1)!.slice('choose at '.length).split(',').map(Number);
  const window = await waitForWindow(display, 'Velmora Player');
  const inside = geometryOf(display, window);
  await sendKeys(display, window, ['mousemove', String(inside.x + x!), String(inside.y + y!), 'click', '1']);
  const chooser = await waitForWindow(display, 'Open File');
  // The folder typed as a location; the chooser then shows it with its first file selected.
  await sendKeys(display, chooser, ['key', '--clearmodifiers', 'ctrl+l']);
  await sendKeys(display, chooser, ['type', '--delay', '20', `${pieces}/`]);
  await sendKeys(display, chooser, ['key', '--clearmodifiers', 'Return']);
  await shownSteadily(chooser);
  return chooser;
}

describe('the open dialog file chooser', () => {
  it('lists the pieces in any letter case and no other file, and gives the page the one chosen', async () => {
    const display = workspace!.display;
    // The first file listed.
    let chooser = await openChooser(1);
    picture(display, chooser, 'open-chooser-pieces');
    await sendKeys(display, chooser, ['key', '--clearmodifiers', 'Home', 'Return']);
    let events = await reported('the first choice', (e) => e.some((x) => x.startsWith('chosen')));
    expect(events.filter((e) => e.startsWith('chosen'))).toEqual(['chosen b-piece.velp']);

    // The last file listed.
    chooser = await openChooser(2);
    await sendKeys(display, chooser, ['key', '--clearmodifiers', 'End', 'Return']);
    events = await reported('the second choice', (e) => e.filter((x) => x.startsWith('chosen')).length >= 2);
    expect(events.filter((e) => e.startsWith('chosen'))).toEqual(['chosen b-piece.velp', 'chosen c-piece.VELP']);
  });

  it('changes nothing when cancelled: the open dialog stays open', async () => {
    const display = workspace!.display;
    const before = (await reported('the events so far', () => true)).length;
    const chooser = await openChooser(3);
    await sendKeys(display, chooser, ['key', '--clearmodifiers', 'Escape']);
    const events = await reported('the window to get the focus back', (e) => e.slice(before).some((x) => x.startsWith('focus')));
    const after = events.slice(before);
    expect(after.filter((e) => e.startsWith('chosen'))).toEqual([]);
    expect(after.filter((e) => e.startsWith('focus'))).toEqual(['focus, dialog open']);
  });
});
