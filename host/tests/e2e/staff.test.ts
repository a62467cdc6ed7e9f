// The grand staff in the program's own WebKitGTK web view: the music font loads from the
// embedded assets and the demos' staves are drawn from the embedded demo archives. The
// scenes and what they must show are the ones the Chromium tests use
// (ui/views/testing/staff-checks.ts), loaded from the test build's views probe.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { staffTests } from '../../../ui/views/testing/staff-expect';
import type { StaffCheckRunner } from '../../../ui/views/testing/staff-expect';
import { type Display, type Program, importProbe, launchProgram, makeHome, removeHome, startDisplay } from './harness';

let display: Display;
let home: string;
let program: Program;

const check: StaffCheckRunner = (name, ...args) =>
  program.session.run(`return velmoraViews.staff[args[0]](...args[1]);`, name, args as never) as never;

beforeAll(async () => {
  display = await startDisplay();
  home = makeHome();
  program = await launchProgram(display, home);
  expect(await importProbe(program.session, './assets/views-probe.js', "typeof velmoraViews?.staff?.fontGate === 'function'")).toEqual([]);
}, 60_000);

afterAll(async () => {
  await program?.stop();
  await display?.stop();
  if (home) removeHome(home);
});

describe('the grand staff in the web view', () => {
  it('serves the music font and its licence from the program\'s own origin', async () => {
    const got = await program.session.run<{ font: [number, string | null, number]; licence: [number, string | null, string] }>(`
      const { musicFontUrl, musicFontLicenceUrl } = velmoraViews.staff.fontAddresses();
      const font = await fetch(musicFontUrl);
      const licence = await fetch(musicFontLicenceUrl);
      return {
        font: [font.status, font.headers.get('content-type'), (await font.arrayBuffer()).byteLength],
        licence: [licence.status, licence.headers.get('content-type'), (await licence.text()).slice(0, 200)],
      };`);
    expect(got.font).toEqual([200, 'font/otf', 88132]);
    expect(got.licence[0]).toBe(200);
    expect(got.licence[1]).toMatch(/^text\/plain/);
    expect(got.licence[2]).toContain('SIL Open Font License');
  });

  staffTests('webkitgtk', check, (name) => `./demo/${name}.velp`);
});
