// The dense scene of the sound-on-time check and the lateness benchmark: the generated
// 20,000-press piece on the B-griff button accordion at 200 % tempo with the metronome on,
// played in the program from its first start with every sound handed to the audio clock
// watched, and the window minimised or covered by another one for a while.
import { spawn } from 'node:child_process';
import { once } from 'node:events';

import type { Lateness } from '../../../ui/audio/testing/voice-watch';
import { type Display, type Session, geometryOf, importProbe, waitFor, waitForWindow, x11 } from './harness';

/** Loads the voice watch into the page; answers the policy violations seen meanwhile. */
export function importVoiceWatch(session: Session): Promise<string[]> {
  return importProbe(session, './assets/webkit-probe.js', "typeof velmoraProbe?.voices?.watchVoices === 'function'");
}

// The page's part, as bodies of async functions: run through the driver, or by a page script
// of a program started without one.

/** Opens the dense piece, at 200 % with the metronome on, and lets the stage lay it out. */
const openDense = `
  const shell = velmoraShell;
  await shell.openPiece(velmoraProbe.voices.denseArchive(), 'dense.velp');
  shell.setTempo(2);
  if (!shell.settings.metronome) shell.toggleMetronome();
  // The piece is laid out for the stage on its first frames, before playing.
  for (let i = 0; i < 10; i++) await new Promise((done) => requestAnimationFrame(done));
  return null;`;

/** Starts watching and presses play. */
const playWatched = 'window.__stopWatch = velmoraProbe.voices.watchVoices(); velmoraShell.togglePlay(); return null;';

/** Pauses and answers the figures of everything handed over since the watched start, by the mapping at the last start or seek. */
const pauseWithFigures = `
  const shell = velmoraShell;
  const engine = shell.engineOf();
  const mapping = velmoraProbe.voices.mappingOf(engine);
  const overdue = engine.overdue;
  shell.togglePlay();
  return velmoraProbe.voices.lateness(window.__stopWatch(), shell.view.plan.presses, mapping, overdue);`;

/** Opens the dense piece and plays it from its first start, watched. */
export async function startDenseScene(session: Session): Promise<void> {
  await session.run(openDense);
  await session.run(playWatched);
  await waitFor(
    'playing',
    async () => ((await session.run<boolean>('return velmoraShell.playing;')) ? true : undefined),
    60_000,
  );
}

/** Pauses and answers the figures of everything handed over since the watched start, by the mapping at the last start or seek. */
export function denseLateness(session: Session): Promise<Lateness> {
  return session.run<Lateness>(pauseWithFigures);
}

/**
 * A page script for a program started without a driver: once the player is up, it plays the
 * dense scene watched until piece time `from`, holds the page's thread for `holdMs`, plays on
 * for `then` piece seconds and quits. Its figures go to the console, as a line that starts
 * with `figures`; a failure as a line that starts with `failed`.
 */
export function denseStallScript(from: number, holdMs: number, then: number): string {
  const step = (body: string) => `await (async () => { ${body} })();`;
  return `
    const until = (ok) => new Promise((done) => { const look = () => (ok() ? done() : setTimeout(look, 20)); look(); });
    const position = () => velmoraShell.engineOf().position;
    addEventListener('load', () => (async () => {
      await until(() => globalThis.velmoraShell !== undefined);
      // A page script has no address of its own to resolve a module's against.
      await import(new URL('./assets/webkit-probe.js', location.href).href);
      ${step(openDense)}
      ${step(playWatched)}
      await until(() => position() >= ${from});
      const held = performance.now() + ${holdMs};
      while (performance.now() < held);
      const resumed = position();
      await until(() => position() >= resumed + ${then});
      console.info('figures ' + JSON.stringify(${step(pauseWithFigures).replace(/;$/, '')}));
    })().catch((error) => console.error('failed ' + error)).finally(() => window.velmoraHost.invoke('quit', {})));`;
}

export const visibility = (session: Session): Promise<string> =>
  session.run<string>('return document.visibilityState;');

/** Minimises the window and answers once the page knows it is hidden. */
export async function minimise(display: Display, session: Session, window: string): Promise<void> {
  x11(display, 'xdotool', ['windowminimize', window]);
  await waitFor('a hidden page', async () => ((await visibility(session)) === 'hidden' ? true : undefined));
}

/** Another window over the whole of `window`, raised above it; the result takes it away. */
export async function cover(display: Display, window: string): Promise<() => Promise<void>> {
  const { x, y, width, height } = geometryOf(display, window);
  const title = `Over ${window}`;
  const geometry = `${width + 40}x${height + 40}+${Math.max(0, x - 20)}+${Math.max(0, y - 20)}`;
  const child = spawn('xmessage', ['-title', title, '-geometry', geometry, 'a window over the player'], {
    env: display.env,
    stdio: 'ignore',
  });
  const gone = once(child, 'exit');
  const over = await waitForWindow(display, title);
  x11(display, 'xdotool', ['windowactivate', '--sync', over]);
  return async () => {
    child.kill();
    await gone;
  };
}
