// What the grand staff must show, asserted the same way in Chromium and in the program's
// own WebKitGTK web view; runs in Node on the JSON results of ./staff-checks. Pictures of
// each demo's staff at bar 1 are saved among the test results for a person to look at.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { expect, it } from 'vitest';
import type { CheckRunner } from '../../testing/page-checks';

export const demoNames = ['button-accordion-demo', 'piano-accordion-demo', 'ode-to-joy'] as const;

const resultsDir = resolve(import.meta.dirname, '../../../build/test-results/staff');

function savePicture(name: string, dataUrl: string): string {
  mkdirSync(resultsDir, { recursive: true });
  const path = join(resultsDir, name);
  writeFileSync(path, Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ''), 'base64'));
  return path;
}

/**
 * The staff's tests for one engine. `demo` gives a demo archive's address in that page.
 * The font test comes first: it needs a page that has not loaded the music font yet.
 */
export function staffTests(engine: string, check: CheckRunner<'staff'>, demo: (name: string) => string): void {
  it('draws no glyph before the music font has loaded and the notes once it has; the load runs once', async () => {
    const got = await check('fontGate', demo('ode-to-joy'));
    expect(got.loadedBefore).toBe(false);
    expect(got.before).toBe(0);
    expect(got.loaded).toBe(true);
    expect(got.after).toBeGreaterThan(4);
    expect(got.again).toBe(true);
  });

  it('draws the playhead in its colour where the frame puts it: 2.2 spaces in at the start, then at 22 %', async () => {
    const got = await check('playhead', demo('ode-to-joy'));
    // rgba(229, 72, 77, 0.85) over the darkened background.
    expect(got.at[0]).toBeGreaterThan(170);
    expect(got.at[1]).toBeLessThan(90);
    expect(got.at[2]).toBeLessThan(95);
    expect(got.beside[0]).toBeLessThan(60);
    expect(got.atStart).toBeCloseTo(got.musicLeft + 2.2 * got.space, 6);
    expect(got.x).toBeCloseTo(got.musicLeft + 0.22 * (1600 - got.musicLeft), 6);
  });

  it('draws nothing at all in a band too low for a 3-pixel staff space or under 120 pixels wide', async () => {
    const got = await check('tooSmall', demo('ode-to-joy'));
    expect(got.low).toBe(0);
    expect(got.narrow).toBe(0);
    expect(got.fits).toBeGreaterThan(1000);
  });

  // The playing position only changes the look of the music about the playhead; the rest is
  // copied from pictures kept from earlier frames, which must show what drawing afresh shows.
  it.each([
    { piece: 'the button demo', name: 'button-accordion-demo', ratio: 1, frames: 150 },
    { piece: 'the piano demo', name: 'piano-accordion-demo', ratio: 2, frames: 150 },
    { piece: 'the generated dense piece', name: 'dense', ratio: 1, frames: 60 },
  ] as const)(
    'draws $piece from its kept pictures as it draws it afresh, at pixel ratio $ratio',
    async ({ name, ratio, frames }) => {
      const got = await check('keptAsAfresh', name === 'dense' ? 'dense' : demo(name), ratio, frames);
      if (got.kept !== '') {
        savePicture(`kept-${name}-${engine}.png`, got.kept);
        savePicture(`afresh-${name}-${engine}.png`, got.afresh);
      }
      expect(got.frames).toBe(2 * frames + Math.round(0.4 * frames) + 12);
      // Smoothing of thin lines differs where a picture's edge cuts them (up to 25 here);
      // a wrongly faded or lit note, a missing dot or a line one pixel off gives 60 or more.
      expect(got.maxBlurDiff, JSON.stringify(got.worst)).toBeLessThanOrEqual(32);
    },
  );

  it.each(demoNames)('draws the demo %s at bar 1 and further on', async (name) => {
    const got = await check('demoPictures', demo(name));
    const path = savePicture(`${name}-bar1-${engine}.png`, got.bar1);
    got.later.forEach((picture, i) => savePicture(`${name}-later${i + 1}-${engine}.png`, picture));
    expect(got.bar1.length, path).toBeGreaterThan(5000);
    expect(got.bars).toBeGreaterThan(8);
  });
}
