// The start of the benchmarks that measure inside the program: the end-to-end tests' own start
// (a private X server, the program under WebDriver, its window, a probe), with page scripts
// allowed to run as long as a benchmark takes, and everything stopped after.
import type { Session } from '../../host/tests/e2e/harness';
import { type OpenPlayer, openPlayer, type PlayerStart, type Probe } from '../../host/tests/e2e/player-driver';

/** The views' probe: their benchmarks, the reader's and the layout's timings. */
export const viewsProbe: Probe = {
  file: './assets/views-probe.js',
  loaded: "typeof velmoraViews?.bench?.frameCost === 'function'",
};

/** The engine's probe: its scenes and the voice watch. */
export const engineProbe: Probe = {
  file: './assets/webkit-probe.js',
  loaded: "typeof velmoraProbe?.voices?.denseArchive === 'function'",
};

/** Starts the program as `start` says, runs `measure` in it and stops it, whatever `measure` does. */
export async function inProgram<T>(start: PlayerStart, measure: (opened: OpenPlayer) => Promise<T>): Promise<T> {
  const opened = await openPlayer(start);
  try {
    if (opened.violations.length > 0) throw new Error(`the probe did not load: ${opened.violations.join(', ')}`);
    await opened.program.session.setScriptTimeout(600_000);
    return await measure(opened);
  } finally {
    await opened.close();
  }
}

/** Chooses a demo in the menu, waits for its stage and starts playing it, with the app's probe loaded. */
export async function playDemo(session: Session, id: string): Promise<void> {
  await session.run(`await import('./assets/app-probe.js'); return null;`);
  await session.run(
    `const menu = document.querySelector('select.demo');
     menu.value = args[0];
     menu.dispatchEvent(new Event('change', { bubbles: true }));
     while (!document.querySelector('.stage-canvas')) await new Promise((done) => requestAnimationFrame(done));
     velmoraShell.togglePlay();
     while (!velmoraShell.playing) await new Promise((done) => setTimeout(done, 20));
     return null;`,
    id,
  );
}
