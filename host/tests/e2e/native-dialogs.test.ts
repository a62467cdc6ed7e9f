// The desktop's own parts of the program as a user meets them: the file chooser of the open
// dialog, the folder the save dialog starts in and the menu of a drop-down list. They run
// without a WebDriver session, because a web view under automation answers its file choosers
// itself; the test's page script reports through the link opener.
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  type PlainProgram,
  type Workspace,
  geometryOf,
  windowsOfProcess,
  x11,
  openWorkspace,
  registerTestOpener,
  sendKeys,
  startPlain,
  waitFor,
  waitForWindow,
  windowOf,
} from './harness';
import { dialogShown, picture, screenPixel } from './player-driver';

let workspace: Workspace | undefined;
let program: PlainProgram | undefined;
let reports: string;
let pieces: string;

// Reports what happened so far, each time.
const reporting = `
const happened = [];
const report = (what) => {
  happened.push(what);
  window.velmoraHost.invoke('plugin:opener|open_url',
    { url: 'https://report.test/?' + encodeURIComponent(JSON.stringify(happened)) });
};
`;

// Opens the open dialog whenever it is closed, and reports where its choose button is, which
// file each choice gave.
const chooserScript = `${reporting}
document.addEventListener('change', (e) => report('chosen ' + [...(e.target.files ?? [])].map((f) => f.name).join(',')), true);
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
  // Without recent files the chooser opens in the program's working folder, showing its files
  // with nothing to type first: keys typed into a chooser that is still showing its recent files
  // may reach the list instead of the location, and a Return there chooses a file.
  mkdirSync(join(workspace.home, 'config', 'gtk-4.0'), { recursive: true });
  writeFileSync(
    join(workspace.home, 'config', 'gtk-4.0', 'settings.ini'),
    '[Settings]\ngtk-recent-files-enabled=false\n',
  );
  reports = registerTestOpener(workspace.home, ['https']);
});

afterAll(async () => {
  await program?.stop();
  await workspace?.close();
});

// Starts the program afresh with the page script, in the working folder `cwd`.
async function start(pageScript: string, cwd?: string): Promise<void> {
  await program?.stop();
  rmSync(reports, { force: true });
  program = startPlain(workspace!.display, workspace!.home, pageScript, {}, cwd);
}

// What the page has reported so far, once `done` holds for it.
function reported(what: string, done: (events: string[]) => boolean): Promise<string[]> {
  return waitFor(
    what,
    () => {
      if (!existsSync(reports)) return undefined;
      const events = JSON.parse(decodeURIComponent(readFileSync(reports, 'utf8').split('?')[1] ?? '[]')) as string[];
      return done(events) ? events : undefined;
    },
    // The program starts afresh before the first report: slow on a busy machine.
    120_000,
  );
}

// Clicks the open dialog's choose button, the `round`th time it is shown, and answers the
// chooser's window once it shows the folder of pieces.
async function openChooser(round: number): Promise<string> {
  const events = await reported(
    `the open dialog, time ${round}`,
    (e) => e.filter((x) => x.startsWith('choose at')).length >= round,
  );
  const chooser = await clickChoose(events);
  await dialogShown(workspace!.display, chooser);
  return chooser;
}

// Clicks the choose button last reported until the chooser's window is there. A click the page
// was not yet ready for is given again; once the chooser is open, it is modal.
async function clickChoose(events: string[]): Promise<string> {
  const display = workspace!.display;
  const [x, y] = events
    .filter((e) => e.startsWith('choose at'))
    .at(-1)!
    .slice('choose at '.length)
    .split(',')
    .map(Number);
  const window = await waitForWindow(display, 'Velmora Player');
  const inside = geometryOf(display, window);
  return waitFor(
    'the chooser',
    async () => {
      await sendKeys(display, window, ['mousemove', String(inside.x + x!), String(inside.y + y!), 'click', '1']);
      return waitForWindow(display, 'Open File', 15_000).catch(() => undefined);
    },
    90_000,
  );
}

// Waits until the chooser's window has gone, so that the next one found is a new one.
function chooserClosed(): Promise<true> {
  return waitFor(
    'the chooser to close',
    () => {
      try {
        windowOf(workspace!.display, 'Open File');
        return undefined;
      } catch {
        return true;
      }
    },
    60_000,
  );
}

// Each choice takes several steps of the desktop's own dialog, slow on a busy machine.
describe('the open dialog file chooser', { timeout: 240_000 }, () => {
  beforeAll(() => start(chooserScript, pieces));

  it('lists the pieces in any letter case and no other file, and gives the page the one chosen', async () => {
    const display = workspace!.display;
    // The first file listed.
    let chooser = await openChooser(1);
    picture(display, chooser, 'open-chooser-pieces');
    await sendKeys(display, chooser, ['key', '--clearmodifiers', 'Home', 'Return']);
    let events = await reported('the first choice', (e) => e.some((x) => x.startsWith('chosen')));
    expect(events.filter((e) => e.startsWith('chosen'))).toEqual(['chosen b-piece.velp']);
    await chooserClosed();

    // The last file listed.
    chooser = await openChooser(2);
    await sendKeys(display, chooser, ['key', '--clearmodifiers', 'End', 'Return']);
    events = await reported('the second choice', (e) => e.filter((x) => x.startsWith('chosen')).length >= 2);
    expect(events.filter((e) => e.startsWith('chosen'))).toEqual(['chosen b-piece.velp', 'chosen c-piece.VELP']);
    await chooserClosed();
  });

  it('changes nothing when cancelled: the open dialog stays open', async () => {
    const display = workspace!.display;
    const before = (await reported('the events so far', () => true)).length;
    let chooser = await openChooser(3);
    await sendKeys(display, chooser, ['key', '--clearmodifiers', 'Escape']);
    await chooserClosed();
    // The same choose button, still shown, opens the chooser again: a dialog closed by the
    // cancel would have been opened afresh and reported a new button before the next choice.
    chooser = await clickChoose(await reported('the events so far', () => true));
    await dialogShown(workspace!.display, chooser);
    await sendKeys(display, chooser, ['key', '--clearmodifiers', 'Home', 'Return']);
    const events = await reported('the choice after the cancel', (e) =>
      e.slice(before).some((x) => x.startsWith('chosen')),
    );
    const after = events.slice(before);
    const chosenAt = after.findIndex((e) => e.startsWith('chosen'));
    expect(after.filter((e) => e.startsWith('chosen'))).toEqual(['chosen b-piece.velp']);
    expect(after.slice(0, chosenAt).filter((e) => e.startsWith('choose at'))).toHaveLength(1);
  });
});

// Asks for the save dialog as a finished recording does, with a proposed name only, and reports
// the path chosen.
const proposedName = 'Velmora Player 2026-03-05 14-07-09.mp4';
const saveScript = `${reporting}
const asking = setInterval(() => {
  if (!window.velmoraHost) return;
  clearInterval(asking);
  window.velmoraHost
    .invoke('plugin:dialog|save', { options: { defaultPath: ${JSON.stringify(proposedName)}, filters: [{ name: 'Video', extensions: ['mp4'] }] } })
    .then((path) => report('saved ' + path), (error) => report('failed ' + error));
}, 200);
`;

describe('the save dialog of a recording', { timeout: 240_000 }, () => {
  // The desktop's user folders as the test's home names them: videos in a folder of their own.
  const userDirs = (videos: string) =>
    writeFileSync(join(workspace!.home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="$HOME/${videos}"\n`);

  // Accepts the proposed name in the dialog, once it shows its folder: the path it gives.
  async function acceptProposed(shown: string): Promise<string> {
    await start(saveScript);
    const display = workspace!.display;
    const dialog = await waitForWindow(display, 'Save File', 120_000);
    await dialogShown(workspace!.display, dialog);
    picture(display, dialog, shown);
    await sendKeys(display, dialog, ['key', '--clearmodifiers', 'Return']);
    const [saved] = await reported('the saved path', (e) => e.length > 0);
    return saved!;
  }

  it('starts in the videos folder', async () => {
    mkdirSync(join(workspace!.home, 'Clips'));
    userDirs('Clips');
    expect(await acceptProposed('save-dialog-videos')).toBe(`saved ${join(workspace!.home, 'Clips', proposedName)}`);
  });

  it('starts in the home folder where the videos folder does not exist', async () => {
    userDirs('Missing');
    expect(await acceptProposed('save-dialog-home')).toBe(`saved ${join(workspace!.home, proposedName)}`);
  });
});

describe('a drop-down list', () => {
  beforeAll(() =>
    start(`${reporting}
      const timer = setInterval(() => {
        const list = document.querySelector('select.demo');
        if (!list) return;
        clearInterval(timer);
        const b = list.getBoundingClientRect();
        report('demo at ' + Math.round(b.x + b.width / 2) + ',' + Math.round(b.y + b.height / 2));
      }, 200);`),
  );

  it('opens its menu in the dark look of the player', async () => {
    const display = workspace!.display;
    const events = await reported('the demo list', (e) => e.some((x) => x.startsWith('demo at')));
    const [x, y] = events
      .find((e) => e.startsWith('demo at'))!
      .slice('demo at '.length)
      .split(',')
      .map(Number);
    const window = await waitForWindow(display, 'Velmora Player');
    const inside = geometryOf(display, window);
    await sendKeys(display, window, ['mousemove', String(inside.x + x!), String(inside.y + y!), 'click', '1']);
    // The menu is a window of the program's own that no window manager frames.
    const pid = program!.pid ?? 0;
    const menu = await waitFor('the menu', () => {
      const shown = x11(display, 'xdotool', ['search', '--onlyvisible', '--pid', String(pid)])
        .trim()
        .split('\n');
      const framed = windowsOfProcess(display, pid);
      return shown.find((id) => id !== '' && !framed.includes(id));
    });
    // Beside the names, at the right of the menu's middle: the menu's own background, once
    // painted (a window not yet painted is black).
    const box = geometryOf(display, menu);
    const luma = await waitFor('the menu to be painted', () => {
      const [red, green, blue] = screenPixel(display, box.x + box.width - 24, box.y + Math.round(box.height / 2));
      const value = 0.2126 * red! + 0.7152 * green! + 0.0722 * blue!;
      return value > 10 ? value : undefined;
    });
    const root = /Window id: (0x[0-9a-f]+)/.exec(x11(display, 'xwininfo', ['-root']))![1]!;
    picture(display, root, 'drop-down-list-open');
    expect(luma).toBeLessThan(90);
    await sendKeys(display, window, ['key', '--clearmodifiers', 'Escape']);
  });
});
