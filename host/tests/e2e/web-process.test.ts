// When the page's web process ends (killed here as the kernel kills it when memory runs out):
// the page is loaded again, or, where its process keeps ending, the window says why instead;
// the recordings the page had open go either way.
// The driver ends its session with the web process: a fresh one is opened on the page loaded
// again, and it is the event that page is waited for by.
import { afterEach, describe, expect, it } from 'vitest';

import { formatMessage } from '../../../ui/app/i18n';
import { messageTables } from '../../../ui/locales/testing/message-tables';
import { type Program, closeWindow, geometryOf, waitFor, webProcessesOf } from './harness';
import { type OpenPlayer, openPlayer, picturePixels, recordingFiles, screenPixel } from './player-driver';

const said = (program: Program, line: RegExp) => program.stderr().match(line)?.length ?? 0;
const loadedAgain = /^velmora-player: the web process of the view main crashed; its page is loaded again$/gm;
const givenUp =
  /^velmora-player: the web process of the view main crashed, \d+ times in a row, each within \d+ s of its page being loaded; its page is not loaded again$/gm;

/** Kills the program's one web process as the kernel does; answers its id. */
function killWebProcess(program: Program): number {
  const running = webProcessesOf(program.child.pid ?? 0);
  expect(running).toHaveLength(1);
  process.kill(running[0]!, 'SIGKILL');
  return running[0]!;
}

let opened: OpenPlayer | undefined;

afterEach(async () => {
  await opened?.close();
  opened = undefined;
});

describe('a page whose web process ended', () => {
  it('is loaded again with the settings kept, answers a click, and the error stream says why once', async () => {
    opened = await openPlayer();
    const { program, player } = opened;
    const settingsTitle = formatMessage(messageTables, 'de', 'settings');
    await player.openSettings();
    await player.choose('.settings select:has(option[value=de])', 'de');
    await player.waitText('.settings-head h2', settingsTitle);
    await player.click('.settings-head .icon-button');
    await waitFor('the settings panel to close', async () =>
      (await player.text('.settings')) === null ? true : undefined,
    );

    killWebProcess(program);
    await program.reattach();
    // A click through the X server opens the new page's settings panel, in the language chosen before.
    await player.openSettings();
    await player.waitText('.settings-head h2', settingsTitle);
    player.picture('web-process-ended-settings');
    expect(said(program, loadedAgain)).toBe(1);
  });

  it('is given up when its process keeps ending soon after each load, its recordings gone, and the window says why', async () => {
    opened = await openPlayer({ probe: null });
    const { program, player, workspace } = opened;
    // Each page opens a recording; the one of the page before has gone with its process. The
    // last page is followed by none, so only its process's ending lets its recording go.
    const openRecording = async () => {
      await program.session.run(`
        const id = await window.velmoraHost.invoke('plugin:fs|create_recording');
        await window.velmoraHost.invoke('plugin:fs|write_recording', new Uint8Array([1, 2, 3, 4]),
          { headers: { recording: id, position: '0' } });
        return null;`);
      expect(recordingFiles(workspace)).toHaveLength(1);
    };
    let endings = 0;
    for (;;) {
      await openRecording();
      const killed = killWebProcess(program);
      ++endings;
      const next = await waitFor('a new web process, or the host giving up', () => {
        if (said(program, givenUp) > 0) return 'given up';
        return webProcessesOf(program.child.pid ?? 0).some((pid) => pid !== killed) ? 'loaded again' : undefined;
      });
      if (next === 'given up') break;
      // A web process killed before it has told the program its id takes the program with it
      // (WebKit aborts when it cannot read that id): the next kill waits for the page to load.
      expect(endings, 'endings before the host gave up').toBeLessThan(10);
      await program.reattach();
    }
    expect(said(program, loadedAgain)).toBe(endings - 1);
    expect(said(program, givenUp)).toBe(1);
    expect(recordingFiles(workspace)).toEqual([]);

    // The notice is drawn by GTK in the window's colour, light text on it, where the page was;
    // the page's top bar is gone from the window's corner.
    const background = [0x12, 0x11, 0x10];
    const inside = geometryOf(workspace.display, player.window);
    await waitFor('the page to leave the window', () =>
      screenPixel(workspace.display, inside.x + 4, inside.y + 4).every((value, i) => value === background[i])
        ? true
        : undefined,
    );
    const { rgb } = picturePixels(player.picture('web-process-given-up'));
    let plain = 0;
    let text = 0;
    for (let i = 0; i < rgb.length; i += 3) {
      if (rgb[i] === background[0] && rgb[i + 1] === background[1] && rgb[i + 2] === background[2]) ++plain;
      else if (Math.min(rgb[i]!, rgb[i + 1]!, rgb[i + 2]!) >= 0xe0) ++text;
    }
    expect(plain / (rgb.length / 3)).toBeGreaterThan(0.95);
    expect(text).toBeGreaterThan(0);
    expect(webProcessesOf(program.child.pid ?? 0)).toEqual([]);
    expect(await closeWindow(workspace.display, player.window, program.exited)).toBe(0);
  });
});
