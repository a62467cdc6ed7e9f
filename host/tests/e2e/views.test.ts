// The drawn instrument and the lanes in the program's own WebKitGTK web view: the scenes
// and what they must show are the ones the Chromium tests use
// (ui/views/testing/instrument-checks.ts), loaded from the test build's views probe.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { instrumentTests } from '../../../ui/views/testing/instrument-expect';
import type { CheckRunner } from '../../../ui/views/testing/instrument-expect';
import { type Display, type Program, importProbe, launchProgram, makeHome, removeHome, startDisplay } from './harness';

let display: Display;
let home: string;
let program: Program;

const check: CheckRunner = (name, ...args) =>
  program.session.run(`return velmoraViews.instrument[args[0]](...args[1]);`, name, args as never) as never;

beforeAll(async () => {
  display = await startDisplay();
  home = makeHome();
  program = await launchProgram(display, home);
  expect(await importProbe(program.session, './assets/views-probe.js', "typeof velmoraViews?.instrument?.buttonStates === 'function'")).toEqual([]);
}, 60_000);

afterAll(async () => {
  await program?.stop();
  await display?.stop();
  if (home) removeHome(home);
});

describe('the drawn instrument in the web view', () => {
  it('has offscreen canvases for its layers', async () => {
    expect(await program.session.run<string>('return typeof OffscreenCanvas;')).toBe('function');
  });

  instrumentTests('webkitgtk', check);
});
