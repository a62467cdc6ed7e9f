// The drawn instrument, the lanes and the grand staff in the program's own WebKitGTK web
// view: the scenes and what they must show are the ones the Chromium tests use
// (ui/views/testing/instrument-checks.ts, staff-checks.ts), loaded from the test build's
// views probe. The music font loads from the embedded assets and the staves are drawn
// from the embedded demo archives.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { instrumentTests } from '../../../ui/views/testing/instrument-expect';
import { staffTests } from '../../../ui/views/testing/staff-expect';
import { stageTests } from '../../../ui/views/testing/stage-expect';
import { type Program, webViewChecks } from './harness';
import { type OpenPlayer, openPlayer } from './player-driver';

let opened: OpenPlayer | undefined;
let program: Program;

beforeAll(async () => {
  opened = await openPlayer({
    probe: { file: './assets/views-probe.js', loaded: "typeof velmoraChecks?.instrument?.buttonStates === 'function'" },
  });
  ({ program } = opened);
  expect(opened.violations).toEqual([]);
});

afterAll(() => opened?.close());

describe('the drawn instrument in the web view', () => {
  it('has offscreen canvases for its layers', async () => {
    expect(await program.session.run<string>('return typeof OffscreenCanvas;')).toBe('function');
  });

  instrumentTests(
    'webkitgtk',
    webViewChecks(() => program.session, 'instrument'),
  );
});

describe('the grand staff in the web view', () => {
  it("serves the music font and its licence from the program's own origin", async () => {
    const got = await program.session.run<{
      font: [number, string | null, number];
      licence: [number, string | null, string];
    }>(`
      const { musicFontUrl, musicFontLicenceUrl } = velmoraChecks.staff.fontAddresses();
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

  // The instrument's checks draw no staff, so the music font is not loaded yet here.
  staffTests(
    'webkitgtk',
    webViewChecks(() => program.session, 'staff'),
    (name) => `./demo/${name}.velp`,
  );
});

describe('the composed stage frame in the web view', () => {
  stageTests(
    'webkitgtk',
    webViewChecks(() => program.session, 'stage'),
    (name) => `./demo/${name}.velp`,
  );
});
