// What the drawn-instrument checks must show, asserted the same way for Chromium and for
// the program's own WebKitGTK web view. Runs in Node, on the checks' JSON results.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { expect, it } from 'vitest';
import type { CheckResult, CheckRunner } from '../../testing/page-checks';
import type { RGBA } from './instrument-checks';

const rgb = (hex: string): [number, number, number] => {
  const v = Number.parseInt(hex.slice(1), 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
};

function distance(a: RGBA | [number, number, number], b: [number, number, number]): number {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/**
 * How far a pixel moved from its plain value towards `colour`: 0 unchanged, 1 the colour
 * itself. For a colour laid over at some opacity this is that opacity.
 */
export function towards(pixel: RGBA, plain: RGBA, colour: [number, number, number]): number {
  const d = [0, 1, 2].map((i) => colour[i]! - plain[i]!);
  const moved = [0, 1, 2].map((i) => pixel[i]! - plain[i]!);
  return (moved[0]! * d[0]! + moved[1]! * d[1]! + moved[2]! * d[2]!) / (d[0]! ** 2 + d[1]! ** 2 + d[2]! ** 2);
}

const maxChannelDiff = (a: RGBA, b: RGBA): number => Math.max(...a.map((v, i) => Math.abs(v - b[i]!)));

export function expectButtonStates(got: CheckResult<'instrument', 'buttonStates'>): void {
  const finger2 = rgb('#3d8fe0');
  const finger3 = rgb('#24b07a');
  // The lit face is the finger's colour; the plain one is pearl.
  expect(distance(got.face.lit, finger2)).toBeLessThan(60);
  expect(distance(got.face.plain, finger2)).toBeGreaterThan(120);
  // Rings at opacity 0.3 + 0.7 u: 0.44 at strength 0.2, 0.93 at 0.9.
  for (const side of got.faintRing) expect(towards(side.lit, side.plain, finger3)).toBeCloseTo(0.44, 0);
  for (const side of got.strongRing) expect(towards(side.lit, side.plain, finger3)).toBeGreaterThan(0.8);
  for (let i = 0; i < 2; i++) {
    const faint = towards(got.faintRing[i]!.lit, got.faintRing[i]!.plain, finger3);
    const strong = towards(got.strongRing[i]!.lit, got.strongRing[i]!.plain, finger3);
    expect(strong - faint).toBeGreaterThan(0.3);
  }
}

export function expectPianoKeys(got: CheckResult<'instrument', 'pianoKeys'>): void {
  const finger1 = rgb('#a374e0');
  expect(distance(got.white.lit, finger1)).toBeLessThan(60);
  expect(distance(got.white.plain, finger1)).toBeGreaterThan(80);
  // The black neighbour stays on top of the lit white key, as it was.
  for (const black of [got.black, got.blackBack]) {
    expect(maxChannelDiff(black.lit, black.plain)).toBeLessThanOrEqual(6);
    expect(Math.max(...black.lit.slice(0, 3))).toBeLessThan(90);
  }
}

export function expectPlayerTurn(got: CheckResult<'instrument', 'playerTurn'>): void {
  expect(got.painted).toBeGreaterThan(0.4);
  expect(got.meanDiff).toBeLessThan(0.5);
  expect(got.outliers).toBeLessThan(0.002);
}

export function expectClippedPart(got: CheckResult<'instrument', 'clippedPart'>): void {
  expect(got.colours).toBeGreaterThan(10);
  expect(got.meanDiff).toBeLessThan(0.5);
  expect(got.outliers).toBeLessThan(0.002);
  expect(got.outside.slice(0, 3)).toEqual(rgb('#121110'));
}

export function expectLayerCounts(got: CheckResult<'instrument', 'layerCounts'>): void {
  // The lanes' backgrounds, the body and both hands for the screen, then again for the recording.
  expect(got.afterScreen).toEqual({ drawn: 4, surfaces: 4 });
  expect(got.afterSameFrame).toEqual(got.afterScreen);
  expect(got.afterVideo).toEqual({ drawn: 8, surfaces: 8 });
  // A thousand frames alternating between the two, with moving states: no miss.
  expect(got.afterSteady).toEqual(got.afterVideo);
  // Another left-hand mode redraws the left hand only, in its older picture's surface.
  expect(got.afterModeChange).toEqual({ drawn: 9, surfaces: 8 });
  expect(got.afterThirdSize).toEqual({ drawn: 13, surfaces: 8 });
}

export function expectLaneBars(got: CheckResult<'instrument', 'laneBars'>): void {
  const blue = rgb('#3d8fe0');
  const orange = [240, 160, 32] as [number, number, number];
  expect(towards(got.waiting.bars, got.waiting.empty, blue)).toBeCloseTo(0.7, 1);
  expect(towards(got.sounding.bars, got.sounding.empty, orange)).toBeCloseTo(0.95, 1);
  expect(got.short.length).toBe(3);
  expect(towards(got.short.bars, got.short.empty, blue)).toBeGreaterThan(0.4);
  expect(got.ended.bars).toEqual(got.ended.empty);
  // The right hand's lane is unchanged when the left is hidden; the left one is gone.
  expect(got.waiting.leftHidden).toEqual(got.waiting.bars);
  expect(got.sounding.leftHidden.slice(0, 3)).toEqual(rgb('#121110'));
}

export function expectBadInput(got: CheckResult<'instrument', 'badInput'>): void {
  expect(got.errors).toEqual([]);
  expect(got.nonFinite).toEqual([]);
}

const shotFolder = resolve(import.meta.dirname, '../../../build/test-results/views');

/** Saves the pictures among the test artefacts; returns their paths. */
export function savePictures(engine: string, pictures: Record<string, string>): string[] {
  mkdirSync(shotFolder, { recursive: true });
  return Object.entries(pictures).map(([name, url]) => {
    const path = join(shotFolder, `${engine}-${name}.png`);
    writeFileSync(path, Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64'));
    return path;
  });
}

/** The checks and what they must show, as tests of one engine. */
export function instrumentTests(engine: string, check: CheckRunner<'instrument'>): void {
  it('lights an active button in its finger colour and fades upcoming rings in by nearness', async () => {
    expectButtonStates(await check('buttonStates'));
  });

  it('keeps a black key on top of its lit white neighbour', async () => {
    expectPianoKeys(await check('pianoKeys'));
  });

  it.each(['button-accordion-b', 'piano-accordion'] as const)(
    'draws the player view of the %s body as the front body turned 180°',
    async (id) => {
      expectPlayerTurn(await check('playerTurn', id));
    },
  );

  it.each([
    ['button-accordion-c', { x: 300, y: 150, w: 400, h: 300 }, 1],
    ['piano-accordion', { x: 210.5, y: 0, w: 333.25, h: 420 }, 2],
  ] as const)('draws a clipped %s as the same part of the whole picture', async (id, clip, ratio) => {
    expectClippedPart(await check('clippedPart', id, clip, ratio));
  });

  it.each(['button-accordion-b', 'piano-accordion'] as const)(
    'redraws no picture of the %s over steady screen and video frames',
    async (id) => {
      expectLayerCounts(await check('layerCounts', id));
    },
  );

  it('draws lane bars where their presses lie, and nothing for ended presses or a hidden hand', async () => {
    expectLaneBars(await check('laneBars'));
  });

  it('draws damaged instruments, stray settings and odd states without throwing or handing the canvas a non-finite number', async () => {
    expectBadInput(await check('badInput'));
  });

  it('draws pictures a learner can read (saved among the test results)', async () => {
    expect(savePictures(engine, await check('pictures'))).toHaveLength(6);
  });
}
