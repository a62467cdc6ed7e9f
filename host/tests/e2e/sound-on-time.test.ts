// Sound on time in the real program: the generated 20,000-press piece plays at 200 % tempo
// with the metronome on from its first start while the stage draws it, the page held back
// for a second once, then on with the window minimised. Every sample player and click must
// be handed to the audio clock before its time, and every press due meanwhile must start
// at exactly its time: late ticks of the page would hand voices over late, and a press that
// begins and ends between two ticks would never start. Held back for longer than the engine
// looks ahead, the page loses sounds, but none may sound twice, and the loss is said.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { Lateness } from '../../../ui/audio/testing/voice-watch';
import {
  denseLateness,
  denseStallScript,
  importVoiceWatch,
  minimise,
  startDenseScene,
  visibility,
} from './dense-scene';
import { type Program, type Workspace, openWorkspace, startPlain, waitFor, x11 } from './harness';
import { type OpenPlayer, openPlayer } from './player-driver';

let opened: OpenPlayer | undefined;
let workspace: Workspace | undefined;
let program: Program | undefined;
let window: string;

beforeAll(async () => {
  opened = await openPlayer({ probe: null });
  ({ workspace, program } = opened);
  ({ window } = opened.player);
  expect(await importVoiceWatch(program.session)).toEqual([]);
});

afterAll(() => opened?.close());

describe('the dense piece at 200 % in the program', () => {
  it('hands every voice and click over before its time while the stage draws and while the window is minimised', async () => {
    const { session } = program!;
    const display = workspace!.display;
    // Watched from the first start of playing, when the page is busiest.
    await startDenseScene(session);
    const position = () => session.run<number>('return velmoraShell.engineOf().position;');
    // Piece seconds, twice the clock's at this tempo; a hang alone reaches the limits.
    const reach = (at: number) =>
      waitFor(`piece time ${at}`, async () => ((await position()) >= at ? true : undefined), 120_000);

    await reach(30);
    expect(await session.run<boolean>('return document.querySelector(".stage-canvas")?.width > 0;')).toBe(true);
    // Well after the start, the page's thread held back for a second, as a busy machine has
    // held it while the stage drew.
    await reach(80);
    await session.run('const until = performance.now() + 1000; while (performance.now() < until); return null;');
    await reach(90);
    await minimise(display, session, window);
    const hiddenFrom = await position();
    await reach(hiddenFrom + 30);
    expect(await visibility(session)).toBe('hidden');

    const got = await denseLateness(session);
    x11(display, 'xdotool', ['windowactivate', window]);

    expect(got.expected).toBeGreaterThan(1000);
    // The first late sounds are named, so that a failure says which and when.
    expect({ lateAt: got.lateAt, leastLeadPositive: got.leastLead > 0, unstarted: got.unstarted }).toEqual({
      lateAt: [],
      leastLeadPositive: true,
      unstarted: 0,
    });
    expect(got.overdue).toEqual({ late: 0, lost: 0 });
    // The recordings played, and the clicks with them.
    expect(got.sample).toBeGreaterThanOrEqual(got.expected);
    expect(got.click).toBeGreaterThan(500);
    expect(got.twice).toBe(0);
  }, 300_000);

  // The page's console reaches the error stream only in a program without a driver, whose
  // web view keeps what it stores: its own start, with the program's debug lines on.
  it('after the page took up no tick for 3 s, hands nothing over twice and says once on the error stream what was lost', async () => {
    const own = await openWorkspace();
    try {
      const plain = startPlain(own.display, own.home, denseStallScript(10, 3000, 10), {
        G_MESSAGES_DEBUG: 'velmora-player',
      });
      expect(await plain.exited).toBe(0);
      const said = plain.stderr();
      expect(said).not.toMatch(/CONSOLE ERROR failed/);
      const figures = /CONSOLE INFO figures (.*)$/m.exec(said)?.[1];
      expect(figures, said).toBeDefined();
      const got = JSON.parse(figures!) as Lateness;
      expect(got.twice).toBe(0);
      expect(got.overdue!.lost).toBeGreaterThan(0);
      const lines = [
        ...said.matchAll(/CONSOLE DEBUG playback: (\d+) sounds started late and (\d+) could no longer be heard/g),
      ];
      expect(lines.map((line) => ({ late: Number(line[1]), lost: Number(line[2]) }))).toEqual([got.overdue]);
    } finally {
      await own.close();
    }
  }, 300_000);
});
