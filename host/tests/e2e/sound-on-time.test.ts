// Sound on time in the real program: the generated 20,000-press piece plays at 200 % tempo
// with the metronome on from its first start while the stage draws it, the page held back
// for a second once, then on with the window minimised. Every sample player and click must
// be handed to the audio clock before its time, and every press due meanwhile must start
// at exactly its time: late ticks of the page would hand voices over late, and a press that
// begins and ends between two ticks would never start.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { denseLateness, importVoiceWatch, minimise, startDenseScene, visibility } from './dense-scene';
import { type Program, type Workspace, waitFor, x11 } from './harness';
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
  }, 300_000);
});
