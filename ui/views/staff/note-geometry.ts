// Engraving geometry of notes on the staff, kept apart from drawing so the figures can
// be tested: which heads sit on the other side of the stem, accidental columns, ledger
// lines, dots, stems, beams and their stubs, ties. Lengths are staff spaces unless a
// parameter says pixels.
import { positiveMod } from '../../model/instrument';
import type { HandLetter } from '../../model/types';
import { accidentalGlyphs } from './music-font';
import { bottomLineStep } from './notation-model';
import type { NoteHead } from './notation-model';

/** A filled bar in pixels. */
export interface Bar {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const graceScale = 0.62;
export const hintScale = 0.75;
/** Opacity of whatever the playing position has passed. */
export const fadedAlpha = 0.45;
export const stemSpaces = 3.5;
export const beamThickness = 0.5;
export const beamSpacing = 0.75;
export const stubLength = 1.1;
export const accidentalColumnStep = 1.1;
/** Space between an accidental and the head it belongs to. */
export const accidentalGap = 0.25;

/** Width of a note head in spaces: a whole head is wider. */
export function headWidth(value: number): number {
  return value === 4 ? 1.492 : 1.3;
}

/** Beams (or flags) of a value: three for a thirty-second, none from a quarter up. */
export function beamCount(value: number): number {
  if (value <= 0.125) return 3;
  if (value <= 0.25) return 2;
  if (value <= 0.5) return 1;
  return 0;
}

/**
 * How far each head (lowest step first) moves sideways, in spaces. Visiting the heads
 * from the stem's end, a head a second away from the one before goes to the other side
 * of the stem, unless that one moved already: right of an up stem, left of a down stem.
 */
export function headShifts(steps: readonly number[], stemUp: boolean, width: number): number[] {
  const shifts = steps.map(() => 0);
  const move = stemUp ? width - 0.1 : -(width - 0.1);
  let previous: number | undefined;
  let previousMoved = false;
  for (let k = 0; k < steps.length; k++) {
    const i = stemUp ? k : steps.length - 1 - k;
    const step = steps[i]!;
    const moved: boolean = previous !== undefined && !previousMoved && Math.abs(step - previous) === 1;
    if (moved) shifts[i] = move;
    previous = step;
    previousMoved = moved;
  }
  return shifts;
}

/**
 * The column of each head's accidental (undefined without one), visited from the
 * highest head down: a new column to the left unless the accidental above lies six or
 * more steps higher, when it starts again at 0.
 */
export function accidentalColumns(heads: readonly Pick<NoteHead, 'step' | 'accidental'>[]): (number | undefined)[] {
  const columns: (number | undefined)[] = heads.map(() => undefined);
  let previousStep: number | undefined;
  let column = -1;
  for (let i = heads.length - 1; i >= 0; i--) {
    const head = heads[i]!;
    if (head.accidental === undefined || accidentalGlyphs[head.accidental] === undefined) continue;
    column = previousStep === undefined || previousStep - head.step >= 6 ? 0 : column + 1;
    columns[i] = column;
    previousStep = head.step;
  }
  return columns;
}

/** Left edge of an accidental in spaces from the segment's leftmost head. */
export function accidentalOffset(accidental: number, column: number): number {
  const width = accidentalGlyphs[accidental]?.width ?? 0;
  return -(accidentalGap + width) - column * accidentalColumnStep;
}

/** The ledger-line steps a head on this step needs, from the staff outwards. */
export function ledgerSteps(hand: HandLetter, step: number): number[] {
  const bottom = bottomLineStep[hand];
  const steps: number[] = [];
  for (let s = bottom - 2; s >= step; s -= 2) steps.push(s);
  for (let s = bottom + 10; s <= step; s += 2) steps.push(s);
  return steps;
}

/** A dot sits in the head's space, or in the space above a head on a line. */
export function dotStep(step: number): number {
  return positiveMod(step, 2) === 1 ? step : step + 1;
}

/** Dot centres' x offsets in spaces from the head's left edge. */
export function dotOffsets(dots: number, width: number, rightShift: number): number[] {
  return Array.from({ length: dots }, (_, i) => width + 0.3 + 0.5 * i + rightShift);
}

export interface Stem {
  x: number;
  /** Where it leaves the heads. */
  start: number;
  /** Its own end, before a beam lengthens it. */
  end: number;
}

/**
 * A stem in pixels: on the right of the heads when up, on the left when down, reaching
 * 3.5 spaces past the outermost head and at least to the middle line.
 */
export function stemOf(
  headLeft: number,
  width: number,
  lowY: number,
  highY: number,
  middleY: number,
  stemUp: boolean,
  space: number,
): Stem {
  if (stemUp) {
    return {
      x: headLeft + (width - 0.05) * space,
      start: lowY - 0.16 * space,
      end: Math.min(highY - stemSpaces * space, middleY),
    };
  }
  return { x: headLeft + 0.05 * space, start: highY + 0.17 * space, end: Math.max(lowY + stemSpaces * space, middleY) };
}

/** Where a beam group's stems end: the outermost own end on the stems' side. */
export function beamLine(stems: readonly Stem[], stemUp: boolean): number {
  let line = stemUp ? Infinity : -Infinity;
  for (const stem of stems) line = stemUp ? Math.min(line, stem.end) : Math.max(line, stem.end);
  return line;
}

/**
 * The beams of a group in pixels: the primary beam over every stem, and for sixteenths
 * and thirty-seconds a bar to the next stem that needs the level too, or else a stub to
 * the right (to the left on the group's last stem) where neither neighbour has it.
 */
export function beamBars(
  stems: readonly { x: number; count: number }[],
  line: number,
  stemUp: boolean,
  space: number,
): Bar[] {
  const first = stems[0];
  const last = stems[stems.length - 1];
  if (first === undefined || last === undefined) return [];
  const top = (level: number): number =>
    stemUp ? line + beamSpacing * level * space : line - beamThickness * space - beamSpacing * level * space;
  const h = beamThickness * space;
  const bars: Bar[] = [{ x: first.x - 0.05 * space, y: top(0), w: last.x - first.x + 0.1 * space, h }];
  for (const level of [1, 2]) {
    stems.forEach((stem, i) => {
      if (stem.count <= level) return;
      const next = stems[i + 1];
      const previous = stems[i - 1];
      if (next !== undefined && next.count > level) {
        bars.push({ x: stem.x, y: top(level), w: next.x - stem.x, h });
      } else if (previous === undefined || previous.count <= level) {
        const stub = stubLength * space;
        bars.push({ x: next === undefined ? stem.x - stub : stem.x, y: top(level), w: stub, h });
      }
    });
  }
  return bars;
}

/** A filled crescent: out along one quadratic curve, back along a flatter one. */
export interface Crescent {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  cx: number;
  /** Control points of the outer and the inner curve. */
  outerY: number;
  innerY: number;
}

/**
 * A tie in pixels from a head's right edge to the next head's left edge, hanging below
 * the heads of an up stem and above those of a down stem; none when shorter than half a
 * space.
 */
export function tieCurve(xFrom: number, xTo: number, y: number, stemUp: boolean, space: number): Crescent | undefined {
  const span = xTo - xFrom;
  if (span < 0.5 * space) return undefined;
  const d = stemUp ? 1 : -1;
  const y0 = y + 0.55 * d * space;
  const h = d * Math.min(1.2 * space, 0.18 * span + 0.3 * space);
  return { x0: xFrom, y0, x1: xTo, y1: y0, cx: (xFrom + xTo) / 2, outerY: y0 + h, innerY: y0 + h - 0.21 * d * space };
}

/**
 * The articulations of a head group in the order drawn, with their glyph baselines in
 * pixels: staccato nearest the heads, then accent, on the side away from the stem.
 */
export function articulationPlaces(
  articulations: readonly string[],
  lowY: number,
  highY: number,
  stemUp: boolean,
  space: number,
): { name: 'staccato' | 'accent'; y: number }[] {
  const places: { name: 'staccato' | 'accent'; y: number }[] = [];
  let at = stemUp ? lowY + 1.3 * space : highY - 1.3 * space;
  for (const name of ['staccato', 'accent'] as const) {
    if (!articulations.includes(name)) continue;
    places.push({ name, y: at + (stemUp ? 0.25 : 0.15) * space });
    at += (stemUp ? 1.1 : -1.1) * space;
  }
  return places;
}
