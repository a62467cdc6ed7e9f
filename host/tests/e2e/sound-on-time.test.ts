// Sound on time in the real program: the generated 20,000-press piece plays at 200 % tempo
// with the metronome on while the stage draws it, then on with the window minimised. Every
// sample player and click must be handed to the audio clock before its time, and every
// press due meanwhile must start at exactly its time: late ticks of the page would hand
// voices over late, and a press that begins and ends between two ticks would never start.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { Lateness } from '../../../ui/audio/testing/voice-watch';
import { type Program, type Workspace, importProbe, launchProgram, openWorkspace, waitFor, waitForWindow, x11 } from './harness';

let workspace: Workspace | undefined;
let program: Program | undefined;
let window: string;

beforeAll(async () => {
  workspace = await openWorkspace();
  program = await launchProgram(workspace.display, workspace.home);
  window = await waitForWindow(workspace.display, 'Velmora Player');
  expect(await importProbe(program.session, './assets/webkit-probe.js', "typeof velmoraProbe?.voices?.watchVoices === 'function'")).toEqual([]);
}, 60_000);

afterAll(async () => {
  await program?.stop();
  await workspace?.close();
});

describe('the dense piece at 200 % in the program', () => {
  it('hands every voice and click over before its time while the stage draws and while the window is minimised', async () => {
    const { session } = program!;
    const display = workspace!.display;
    await session.run(`
      const shell = velmoraShell;
      shell.openPiece(velmoraProbe.voices.denseArchive(), 'dense.velp');
      shell.setTempo(2);
      if (!shell.settings.metronome) shell.toggleMetronome();
      // The piece is laid out for the stage on its first frames, before playing.
      for (let i = 0; i < 10; i++) await new Promise((done) => requestAnimationFrame(done));
      shell.togglePlay();
      return null;`);
    const playing = (on: boolean) =>
      waitFor(on ? 'playing' : 'paused', async () => ((await session.run<boolean>('return velmoraShell.playing;')) === on ? true : undefined), 30_000);
    // A first start resumes the output, whose clock may leap ahead of the 0.05 s start delay
    // at first; the scene starts again from the beginning on a running output.
    await playing(true);
    await session.run('velmoraShell.togglePlay(); return null;');
    await playing(false);
    await session.run('velmoraShell.seekTo(0); window.__stopWatch = velmoraProbe.voices.watchVoices(); velmoraShell.togglePlay(); return null;');
    await playing(true);
    const position = () => session.run<number>('return velmoraShell.engineOf().position;');
    // Piece seconds, twice the clock's at this tempo; a hang alone reaches the limits.
    const reach = (at: number) => waitFor(`piece time ${at}`, async () => ((await position()) >= at ? true : undefined), 120_000);

    await reach(30);
    expect(await session.run<boolean>('return document.querySelector(".stage-canvas")?.width > 0;')).toBe(true);
    x11(display, 'xdotool', ['windowminimize', window]);
    await waitFor('a hidden page', async () => ((await session.run<string>('return document.visibilityState;')) === 'hidden' ? true : undefined));
    const hiddenFrom = await position();
    await reach(hiddenFrom + 30);
    expect(await session.run<string>('return document.visibilityState;')).toBe('hidden');

    const got = await session.run<Lateness>(`
      const shell = velmoraShell;
      const engine = shell.engineOf();
      const mapping = velmoraProbe.voices.mappingOf(engine);
      const overdue = engine.overdue;
      shell.togglePlay();
      return velmoraProbe.voices.lateness(window.__stopWatch(), shell.view.plan.presses, mapping, overdue);`);
    x11(display, 'xdotool', ['windowactivate', window]);

    expect(got.expected).toBeGreaterThan(1000);
    // The first late sounds are named, so that a failure says which and when.
    expect({ lateAt: got.lateAt, leastLeadPositive: got.leastLead > 0, unstarted: got.unstarted }).toEqual({ lateAt: [], leastLeadPositive: true, unstarted: 0 });
    expect(got.overdue).toEqual({ late: 0, lost: 0 });
    // The recordings played, and the clicks with them.
    expect(got.sample).toBeGreaterThanOrEqual(got.expected);
    expect(got.click).toBeGreaterThan(500);
  }, 300_000);
});
