// Scenes of the grand staff in a real canvas and what is measured in each: shared by the
// Chromium tests and the end-to-end tests in the program's own web view. Runs in the
// page; every result is plain JSON, pictures as PNG data URLs. Where a check reads a
// pixel it finds the place with the staff's own geometry.
import { buildPlan } from '../../model/plan';
import { readPiece } from '../../model/reader';
import type { Piece, TempoPoint, TimeSignature } from '../../model/documents';
import {
  keyChangeAt,
  loadMusicFont,
  musicFontLicenceUrl,
  musicFontLoaded,
  musicFontUrl,
  layoutNotation,
  type Notation,
  drawNotation,
  drawNotationAfresh,
  staffExtents,
  barRange,
  staffFrame,
  xOfTick,
  yOfStep,
} from '../staff';
import { headShifts, headWidth } from '../staff/note-geometry';
import type { Rect } from '../theme';
import { barsPiece, randomPiece, samplePiece } from '../../model/testing/pieces';

export type RGBA = [number, number, number, number];

const background = '#121110';

interface Picture {
  canvas: HTMLCanvasElement;
  context: CanvasRenderingContext2D;
}

function picture(w: number, h: number): Picture {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const context = canvas.getContext('2d', { willReadFrequently: true })!;
  context.fillStyle = background;
  context.fillRect(0, 0, w, h);
  return { canvas, context };
}

function pixel(p: Picture, x: number, y: number): RGBA {
  return [...p.context.getImageData(Math.floor(x), Math.floor(y), 1, 1).data] as RGBA;
}

/**
 * How many pixels of a box are as bright as the staff's ink: brighter than staff lines
 * (at 0.42 opacity) and the playhead over them, which may pass through the box.
 */
function inkIn(p: Picture, box: Rect): number {
  const data = p.context.getImageData(Math.floor(box.x), Math.floor(box.y), Math.ceil(box.w), Math.ceil(box.h)).data;
  let ink = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i]! + data[i + 1]! + data[i + 2]! > 3 * 160) ink++;
  return ink;
}

async function demo(url: string): Promise<Piece> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return readPiece(new Uint8Array(await response.arrayBuffer())).doc;
}

const band: Rect = { x: 0, y: 0, w: 1600, h: 320 };

/** Where the page finds the music font and its licence. */
export function fontAddresses(): { musicFontUrl: string; musicFontLicenceUrl: string } {
  return { musicFontUrl, musicFontLicenceUrl };
}

/**
 * The box around the head of the first right-hand note from the second beat on, drawn
 * at the start: not yet sounding, so in ink, and clear of the playhead.
 */
function aheadHeadBox(notation: Notation, rect: Rect): Rect {
  const frame = staffFrame(notation, staffExtents(notation), rect, 0)!;
  const segment = notation.segments.R.find((s) => !s.rest && s.tick >= notation.ppq)!;
  const head = segment.heads[0]!;
  const x = xOfTick(frame, segment.tick);
  const y = yOfStep(frame, 'R', head.step);
  const s = frame.space;
  return { x: x - 0.4 * s, y: y - 0.35 * s, w: 0.8 * s, h: 0.7 * s };
}

/** Ink in a note's head before and after the music font loads (call on a page that has not loaded it). */
export async function fontGate(
  url: string,
): Promise<{ loadedBefore: boolean; before: number; after: number; loaded: boolean; again: boolean }> {
  const notation = layoutNotation(await demo(url));
  const box = aheadHeadBox(notation, band);
  const loadedBefore = musicFontLoaded();
  const first = picture(band.w, band.h);
  drawNotation(first.context, notation, 0, band);
  const before = inkIn(first, box);
  const completion = loadMusicFont(musicFontUrl);
  const loaded = await completion;
  const second = picture(band.w, band.h);
  drawNotation(second.context, notation, 0, band);
  return {
    loadedBefore,
    before,
    after: inkIn(second, box),
    loaded,
    again: loadMusicFont('./elsewhere.otf') === completion,
  };
}

/** The playhead's colour at its x between the staves, and the background just beside it. */
export async function playhead(
  url: string,
): Promise<{ at: RGBA; beside: RGBA; x: number; atStart: number; musicLeft: number; space: number }> {
  const notation = layoutNotation(await demo(url));
  await loadMusicFont(musicFontUrl);
  const seconds = notation.tempo.tickToSeconds(notation.ppq * 40);
  const p = picture(band.w, band.h);
  drawNotation(p.context, notation, seconds, band);
  const extents = staffExtents(notation);
  const frame = staffFrame(notation, extents, band, notation.ppq * 40)!;
  const start = staffFrame(notation, extents, band, 0)!;
  // Half-way between the staves' inner lines, away from notes.
  const y = (frame.bottom.R + frame.bottom.L - 4 * frame.space) / 2;
  return {
    at: pixel(p, frame.playheadX, y),
    beside: pixel(p, frame.playheadX + 3 * frame.space, frame.trebleTop - 1.5 * frame.space),
    x: frame.playheadX,
    atStart: start.playheadX,
    musicLeft: frame.musicLeft,
    space: frame.space,
  };
}

/** Whether anything at all is drawn into a rect too low for a 3-pixel space or under 120 pixels wide. */
export async function tooSmall(url: string): Promise<{ low: number; narrow: number; fits: number }> {
  const notation = layoutNotation(await demo(url));
  await loadMusicFont(musicFontUrl);
  const total = staffExtents(notation);
  const spaces = total.above + 8 + total.gap + total.below;
  const count = (rect: Rect): number => {
    const p = picture(400, 400);
    drawNotation(p.context, notation, 0, rect);
    let changed = 0;
    const data = p.context.getImageData(0, 0, 400, 400).data;
    for (let i = 0; i < data.length; i += 4)
      if (data[i] !== 0x12 || data[i + 1] !== 0x11 || data[i + 2] !== 0x10) changed++;
    return changed;
  };
  return {
    low: count({ x: 0, y: 0, w: 400, h: 2.99 * spaces }),
    narrow: count({ x: 0, y: 0, w: 119, h: 400 }),
    fits: count({ x: 0, y: 0, w: 120, h: 3 * spaces }),
  };
}

/** A demo's staff at bar 1 and at a few later places, with what each frame shows. */
export async function demoPictures(
  url: string,
  width = 1600,
  height = 320,
): Promise<{ bar1: string; later: string[]; bars: number; keyChanges: number }> {
  const notation = layoutNotation(await demo(url));
  await loadMusicFont(musicFontUrl);
  const rect: Rect = { x: 0, y: 0, w: width, h: height };
  const draw = (tick: number): string => {
    const p = picture(width, height);
    drawNotation(p.context, notation, notation.tempo.tickToSeconds(tick), rect);
    return p.canvas.toDataURL('image/png');
  };
  const last = notation.bars[notation.bars.length - 1]!;
  let keyChanges = 0;
  for (let i = 1; i < notation.bars.length; i++) if (keyChangeAt(notation, i) !== undefined) keyChanges++;
  return {
    bar1: draw(0),
    later: [notation.bars[Math.floor(notation.bars.length / 2)]!.tick, last.tick].map(draw),
    bars: notation.bars.length,
    keyChanges,
  };
}

/** Whole bars under a tempo and metre list, as `barsPiece` writes them. */
export interface BarsFixture {
  tempo: TempoPoint[];
  timeSignatures: TimeSignature[];
  bars: number;
}

/** A head whose look at a bar's start differs from what its event's sounding there makes it. */
export interface WrongHead {
  bar: number;
  /** How the picture was drawn: from the kept pictures (stepping bar by bar) or afresh. */
  drawn: 'kept' | 'afresh';
  hand: string;
  step: number;
  /** The head's event. */
  tick: number;
  end: number;
  lit: boolean;
}

/** Pixels in a box of a picture's data whose colour is far from grey, as a lit head's is. */
function colouredIn(data: Uint8ClampedArray, width: number, box: Rect, skip: (x: number) => boolean): number {
  let count = 0;
  for (let y = Math.ceil(box.y); y < box.y + box.h; y++) {
    for (let x = Math.ceil(box.x); x < box.x + box.w; x++) {
      if (skip(x)) continue;
      const i = 4 * (y * width + x);
      const r = data[i]!;
      const g = data[i + 1]!;
      const b = data[i + 2]!;
      if (Math.max(r, g, b) - Math.min(r, g, b) > 30) count++;
    }
  }
  return count;
}

/**
 * The staff at the start of every bar, where a step to the bar puts the playing position (the
 * plan's bar time): each head in the music area, drawn from the kept pictures as the bars are
 * stepped through and drawn afresh, must be lit exactly when its event sounds at the bar's
 * tick. Answers the heads that are not, and how many heads of notes that start and of notes
 * that end at a bar line were looked at.
 */
export async function barStartLights(
  piece: string | BarsFixture,
): Promise<{ bars: number; starting: number; ended: number; wrong: WrongHead[] }> {
  const doc = typeof piece === 'string' ? await demo(piece) : barsPiece(piece.tempo, piece.timeSignatures, piece.bars);
  const notation = layoutNotation(doc);
  const plan = buildPlan(doc);
  await loadMusicFont(musicFontUrl);
  const extents = staffExtents(notation);
  const kept = picture(band.w, band.h);
  const afresh = picture(band.w, band.h);
  const result = { bars: notation.bars.length, starting: 0, ended: 0, wrong: [] as WrongHead[] };
  notation.bars.forEach((bar, index) => {
    const seconds = plan.barTime(index + 1);
    for (const p of [kept, afresh]) {
      p.context.fillStyle = background;
      p.context.fillRect(0, 0, band.w, band.h);
    }
    drawNotation(kept.context, notation, seconds, band);
    drawNotationAfresh(afresh.context, notation, seconds, band);
    const pictures = [
      { drawn: 'kept' as const, data: kept.context.getImageData(0, 0, band.w, band.h).data },
      { drawn: 'afresh' as const, data: afresh.context.getImageData(0, 0, band.w, band.h).data },
    ];
    const frame = staffFrame(notation, extents, band, bar.tick)!;
    const s = frame.space;
    // The playhead's colour is not a head's.
    const nearPlayhead = (x: number): boolean => Math.abs(x + 0.5 - frame.playheadX) < 0.1 * s + 1.5;
    for (const hand of ['R', 'L'] as const) {
      for (const segment of notation.segments[hand]) {
        const x = xOfTick(frame, segment.tick);
        if (segment.rest || x < frame.musicLeft + s || x > frame.right - s) continue;
        const w = headWidth(segment.value);
        const shifts = headShifts(
          segment.heads.map((h) => h.step),
          segment.stemUp,
          w,
        );
        segment.heads.forEach((head, i) => {
          const event = notation.events[head.event]!;
          const sounding = event.tick <= bar.tick && bar.tick < event.end;
          if (event.tick === bar.tick) result.starting++;
          if (event.end === bar.tick) result.ended++;
          const left = x + (shifts[i]! - w / 2) * s;
          const box = {
            x: left + 0.15 * w * s,
            y: yOfStep(frame, hand, head.step) - 0.3 * s,
            w: 0.7 * w * s,
            h: 0.6 * s,
          };
          for (const { drawn, data } of pictures) {
            const lit = colouredIn(data, band.w, box, nearPlayhead) >= 3;
            if (lit !== sounding)
              result.wrong.push({
                bar: index + 1,
                drawn,
                hand,
                step: head.step,
                tick: event.tick,
                end: event.end,
                lit,
              });
          }
        });
      }
    }
  });
  return result;
}

/**
 * Frame times of `drawNotation` at 1920 × 1080 (the staff band of a landscape frame) on
 * generated pieces of two lengths, playing at 60 frames a second from ten places spread
 * over each piece, with the most bars one frame visits. Frames are timed ten at a time,
 * as some engines round the clock to a millisecond or more; each frame ends with a
 * one-pixel read-back, so that drawing the canvas defers is paid for within the frame.
 */
export async function drawTimes(
  frames = 600,
): Promise<{ bars: number; median: number; p95: number; max: number; barsVisited: number }[]> {
  await loadMusicFont(musicFontUrl);
  const p = picture(1920, 1080);
  const rect: Rect = { x: 0, y: 640, w: 1920, h: 360 };
  const batch = 10;
  const runs = 10;
  const results = [];
  const perRun = Math.ceil(frames / runs);
  // The generated piece writes a 3/4 bar as six eighths in each hand.
  const pieces = [200, 2000].map((bars) => {
    const notation = layoutNotation(samplePiece(bars * 12));
    const end = notation.tempo.tickToSeconds(notation.bars[notation.bars.length - 1]!.end);
    const at = (f: number): number => (Math.floor(f / perRun) / runs) * end + (f % perRun) / 60;
    return { notation, at };
  });
  // A warm-up over both pieces first, so that both are timed with compiled code and the
  // glyphs' pictures in place.
  for (const { notation, at } of pieces)
    for (let f = 0; f < frames; f += 3) drawNotation(p.context, notation, at(f), rect);
  for (const { notation, at } of pieces) {
    const extents = staffExtents(notation);
    const times: number[] = [];
    for (let f = 0; f < frames; f += batch) {
      const started = performance.now();
      for (let k = f; k < f + batch; k++) {
        drawNotation(p.context, notation, at(k), rect);
        p.context.getImageData(0, rect.y, 1, 1);
      }
      times.push((performance.now() - started) / batch);
    }
    let barsVisited = 0;
    for (let f = 0; f < frames; f++) {
      const frame = staffFrame(notation, extents, rect, notation.tempo.secondsToTick(at(f)))!;
      const [from, to] = barRange(frame, notation.bars);
      barsVisited = Math.max(barsVisited, to - from);
    }
    times.sort((a, b) => a - b);
    results.push({
      bars: notation.bars.length,
      median: times[Math.floor(times.length / 2)]!,
      p95: times[Math.floor(times.length * 0.95)]!,
      max: times[times.length - 1]!,
      barsVisited,
    });
  }
  return results;
}

export interface KeptComparison {
  frames: number;
  /** The largest difference of a colour channel between the kept and the fresh picture. */
  maxDiff: number;
  /**
   * The largest difference of a colour channel between the two pictures each averaged over
   * 3 × 3 pixels: smoothing that the canvas spreads differently over a thin line's edge
   * pixels (as it does for a line cut by a picture's edge) averages out, a wrong, missing
   * or moved thing does not.
   */
  maxBlurDiff: number;
  /** Pixels (over all frames) whose channels differ by more than 8. */
  over8: number;
  /** Where the largest averaged difference was: the frame's position (s) and the pixel. */
  worst: { seconds: number; x: number; y: number };
  /** The worst frame kept and afresh, as PNG data URLs. */
  kept: string;
  afresh: string;
}

/**
 * The largest difference of a colour channel between two pictures each averaged over 3 × 3
 * pixels, and where: the average of a difference, looked at only around pixels that differ.
 */
function averagedDifference(
  a: Uint8ClampedArray,
  b: Uint8ClampedArray,
  w: number,
  h: number,
): { diff: number; at: number } {
  const differing: number[] = [];
  for (let p = 0; p < w * h; p++) {
    const i = 4 * p;
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differing.push(p);
  }
  let diff = 0;
  let at = 0;
  const seen = new Set<number>();
  for (const p of differing) {
    for (let dy = -1; dy <= 1; dy++) {
      for (let dx = -1; dx <= 1; dx++) {
        const x = (p % w) + dx;
        const y = Math.floor(p / w) + dy;
        if (x < 1 || y < 1 || x >= w - 1 || y >= h - 1 || seen.has(y * w + x)) continue;
        seen.add(y * w + x);
        for (let c = 0; c < 3; c++) {
          let sum = 0;
          for (let ky = -1; ky <= 1; ky++)
            for (let kx = -1; kx <= 1; kx++)
              sum += a[((y + ky) * w + x + kx) * 4 + c]! - b[((y + ky) * w + x + kx) * 4 + c]!;
          if (Math.abs(sum) / 9 > diff) {
            diff = Math.abs(sum) / 9;
            at = y * w + x;
          }
        }
      }
    }
  }
  return { diff, at };
}

/**
 * The staff drawn from its kept pictures against the same staff drawn afresh, frame by
 * frame: while playing at 60 frames a second from several places (the kept pictures then
 * follow the playhead as in the program) `frames` at a time, after jumps, with a hand
 * hidden and at pixel ratio `ratio`. `piece` is a demo's address or "dense" for the generated 20,000-press piece.
 */
export async function keptAsAfresh(
  piece: string,
  ratio: number,
  frames = 150,
  width = 960,
  height = 162,
): Promise<KeptComparison> {
  const doc =
    piece === 'dense'
      ? randomPiece(20260, { pressesPerHand: 10_000, chord: 3, instrument: 'button-accordion-b' })
      : await demo(piece);
  const notation = layoutNotation(doc);
  await loadMusicFont(musicFontUrl);
  const rect: Rect = { x: 0, y: 0, w: width, h: height };
  const W = width * ratio;
  const H = height * ratio;
  const make = (): Picture => {
    const p = picture(W, H);
    p.context.setTransform(ratio, 0, 0, ratio, 0, 0);
    return p;
  };
  const kept = make();
  const afresh = make();
  const end = notation.tempo.tickToSeconds(notation.bars[notation.bars.length - 1]!.end);
  const runs: Array<{ from: number; frames: number; hidden?: { L: boolean } }> = [
    { from: 0, frames },
    { from: end * 0.37, frames },
    { from: end * 0.71, frames: Math.round(0.4 * frames), hidden: { L: true } },
  ];
  const jumps = Array.from({ length: 12 }, (_, i) => (((i * 7919) % 97) / 97) * end);
  const result: KeptComparison = {
    frames: 0,
    maxDiff: 0,
    maxBlurDiff: 0,
    over8: 0,
    worst: { seconds: 0, x: 0, y: 0 },
    kept: '',
    afresh: '',
  };
  const compare = (seconds: number, hidden: { L?: boolean } = {}): void => {
    for (const p of [kept, afresh]) {
      p.context.fillStyle = background;
      p.context.fillRect(0, 0, width, height);
    }
    drawNotation(kept.context, notation, seconds, rect, { hidden });
    drawNotationAfresh(afresh.context, notation, seconds, rect, { hidden });
    const a = kept.context.getImageData(0, 0, W, H).data;
    const b = afresh.context.getImageData(0, 0, W, H).data;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(Math.abs(a[i]! - b[i]!), Math.abs(a[i + 1]! - b[i + 1]!), Math.abs(a[i + 2]! - b[i + 2]!));
      if (d > 8) result.over8++;
      result.maxDiff = Math.max(result.maxDiff, d);
    }
    result.frames++;
    const { diff, at } = averagedDifference(a, b, W, H);
    if (diff > result.maxBlurDiff) {
      result.maxBlurDiff = diff;
      result.worst = { seconds, x: at % W, y: Math.floor(at / W) };
      result.kept = kept.canvas.toDataURL('image/png');
      result.afresh = afresh.canvas.toDataURL('image/png');
    }
  };
  for (const run of runs) for (let f = 0; f < run.frames; f++) compare(Math.min(end, run.from + f / 60), run.hidden);
  for (const seconds of jumps) compare(seconds);
  return result;
}
