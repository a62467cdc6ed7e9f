// Geometry of the score's marks around the notes: slurs, hint notes, bellows signs,
// register circles, labels and hairpins. Pixels in and out; the constants are in
// staff spaces (s).
import type { NoteHead, NotationSegment, RegisterMark } from './notation-model';
import type { Crescent } from './note-geometry';
import {
  accidentalColumns,
  accidentalGap,
  accidentalColumnStep,
  headWidth,
  hintScale,
  stemSpaces,
} from './note-geometry';
import { accidentalGlyphs } from './music-font';

export interface Point {
  x: number;
  y: number;
}

/** A slur between two heads' y: above (d = −1) or below, bulging up to 3 spaces. */
export function slurCurve(
  fromX: number,
  toX: number,
  fromY: number,
  toY: number,
  above: boolean,
  space: number,
): Crescent {
  const d = above ? -1 : 1;
  const x0 = fromX + 0.2 * space;
  const x1 = toX - 0.2 * space;
  const y0 = fromY + 1.1 * d * space;
  const y1 = toY + 1.1 * d * space;
  const h = d * Math.min(3 * space, 1.2 * space + 0.04 * (x1 - x0));
  const outerY = (above ? Math.min(y0, y1) : Math.max(y0, y1)) + h;
  return { x0, y0, x1, y1, cx: (x0 + x1) / 2, outerY, innerY: outerY - 0.24 * d * space };
}

/**
 * How far left of its tick's x a segment's heads and accidentals reach, in spaces (a
 * negative number), so that a hint note at the same tick stands clear of them.
 */
export function accidentalRoom(segment: Pick<NotationSegment, 'value' | 'stemUp' | 'heads'>): number {
  const w = headWidth(segment.value);
  let room = -w / 2;
  const heads: readonly NoteHead[] = segment.heads;
  if (!segment.stemUp) {
    for (let i = heads.length - 1; i > 0; i--) {
      if (heads[i]!.step - heads[i - 1]!.step === 1) {
        room -= w - 0.1;
        break;
      }
    }
  }
  const columns = accidentalColumns(heads);
  let widest = 0;
  heads.forEach((head, i) => {
    const column = columns[i];
    if (column === undefined || head.accidental === undefined) return;
    const width = accidentalGlyphs[head.accidental]?.width ?? 0;
    widest = Math.max(widest, accidentalGap + width + column * accidentalColumnStep);
  });
  return room - widest;
}

/** Left edge of a hint note's opening parenthesis, from its tick's x and the offset in spaces. */
export function hintX(tickX: number, offset: number, space: number): number {
  return tickX + (offset - 0.3 - 2.15 * hintScale) * space;
}

/** The bellows sign: a chevron for push, a hook for pull, 1.8 spaces above the treble staff. */
export function bellowsPoints(x: number, trebleBottom: number, push: boolean, space: number): Point[] {
  const y = trebleBottom - 5.8 * space;
  const s = space;
  return push
    ? [
        { x: x - 0.35 * s, y: y - 0.65 * s },
        { x: x + 0.35 * s, y },
        { x: x - 0.35 * s, y: y + 0.65 * s },
      ]
    : [
        { x: x - 0.55 * s, y: y - 0.6 * s },
        { x: x + 0.35 * s, y: y - 0.6 * s },
        { x: x + 0.35 * s, y: y + 0.7 * s },
      ];
}

export const registerRadius = 1.15;

/** Centre of a register circle: above the treble staff for the right hand, below the bass staff for the left. */
export function registerCentre(
  mark: Pick<RegisterMark, 'hand'>,
  tickX: number,
  bottom: { R: number; L: number },
  space: number,
): Point {
  return { x: tickX + 2.2 * space, y: mark.hand === 'R' ? bottom.R - 6.4 * space : bottom.L + 3.2 * space };
}

/** The reed dots of a register circle: high reeds above, up to three 8-foot reeds across, low reeds below. */
export function registerDots(
  mark: Pick<RegisterMark, 'low' | 'middle' | 'high'>,
  centre: Point,
  space: number,
): Point[] {
  const r = registerRadius * space;
  const row = (count: number, y: number): Point[] =>
    Array.from({ length: count }, (_, i) => ({ x: centre.x + (i - (count - 1) / 2) * 0.5 * r, y }));
  return [
    ...row(mark.high ? 1 : 0, centre.y - 0.55 * r),
    ...row(Math.min(3, Math.max(0, mark.middle)), centre.y),
    ...row(mark.low ? 1 : 0, centre.y + 0.55 * r),
  ];
}

/**
 * A label's baseline: a space above its staff, and higher still to clear the note
 * that sounds under it (its stem when up), and a bellows sign at the same tick.
 */
export function labelY(
  staffTop: number,
  covered: Pick<NotationSegment, 'value' | 'stemUp'> | undefined,
  highestHeadY: number,
  underBellows: number | undefined,
  space: number,
): number {
  let y = staffTop - space;
  if (covered !== undefined) {
    const ceiling = highestHeadY - (covered.stemUp && covered.value < 4 ? stemSpaces : 0.6) * space;
    y = Math.min(y, ceiling - 0.8 * space);
  }
  return underBellows === undefined ? y : Math.min(y, underBellows);
}

/** A hairpin's two strokes: opening at the end for a crescendo, else at the start; never under a space long. */
export function hairpinPoints(
  startX: number,
  endX: number,
  baseline: number,
  crescendo: boolean,
  space: number,
): Point[] {
  const x1 = startX;
  const x2 = Math.max(x1 + space, endX - 0.8 * space);
  const y = baseline - 0.3 * space;
  const [point, opening] = crescendo ? [x1, x2] : [x2, x1];
  return [
    { x: opening, y: y - 0.65 * space },
    { x: point, y },
    { x: opening, y: y + 0.65 * space },
  ];
}
