// What the grand staff must show, asserted the same way in Chromium and in the program's
// own WebKitGTK web view; runs in Node on the JSON results of ./staff-checks. Pictures of
// each demo's staff at bar 1 are saved among the test results for a person to look at.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { expect, it } from 'vitest';
import type { TempoPoint, TimeSignature } from '../../model/documents';
import type { CheckRunner } from '../../testing/page-checks';

export const demoNames = ['button-accordion-demo', 'piano-accordion-demo', 'ode-to-joy'] as const;

const bpm = (tick: number, value: number): TempoPoint => ({ tick, bpm: value });
const metre = (tick: number, num: number, den: number): TimeSignature => ({ tick, num, den });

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

  // A step to a bar puts the position at the bar's start in seconds, which turned back into
  // ticks may fall a rounding error short of the bar: Ode to Joy's bar 16, and in the pieces
  // below bars 7 and 8, bars 2, 3 and 7, and bars 2, 3, 5 and 9.
  it.each([
    ...demoNames.map((name) => ({ piece: name, fixture: undefined })),
    {
      piece: 'tempo changes (80, 100, 80)',
      fixture: {
        tempo: [bpm(0, 80), bpm(3 * 3840, 100), bpm(5 * 3840 + 960, 80)],
        timeSignatures: [metre(0, 4, 4)],
        bars: 8,
      },
    },
    {
      piece: 'a pickup of one beat',
      fixture: { tempo: [bpm(0, 84)], timeSignatures: [metre(0, 1, 4), metre(960, 3, 4)], bars: 12 },
    },
    {
      piece: 'odd metres (7/8, 5/8, 11/16)',
      fixture: {
        tempo: [bpm(0, 83)],
        timeSignatures: [metre(0, 7, 8), metre(4 * 3360, 5, 8), metre(4 * 3360 + 3 * 2400, 11, 16)],
        bars: 10,
      },
    },
  ])(
    'lights at the start of every bar of $piece the notes that sound there and no other',
    async ({ piece, fixture }) => {
      const got = await check('barStartLights', fixture ?? demo(piece));
      expect(got.wrong).toEqual([]);
      expect(got.bars).toBeGreaterThanOrEqual(8);
      // Every bar line but the first has notes that end and notes that start there.
      expect(got.starting).toBeGreaterThanOrEqual(got.bars);
      expect(got.ended).toBeGreaterThanOrEqual(got.bars - 1);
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
