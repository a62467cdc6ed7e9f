// What the staff's drawing routines share for one picture: the frame, the context, the
// notation, the palette, and small helpers for the colour and opacity rules.
import type { HandLetter } from '../../model/types';
import type { Context2D } from '../canvas';
import { pixelRatioOf } from '../canvas';
import { flagGlyphs, musicFont, musicGlyphs, restGlyphs } from './music-font';
import type { Notation, NotationEvent } from './notation-model';
import type { Bar, Crescent } from './note-geometry';
import { fadedAlpha } from './note-geometry';
import type { StaffFrame } from './staff-frame';
import { xOfTick, yOfStep } from './staff-frame';
import { drawSprite } from '../sprites';
import { fingerColour, theme } from '../theme';

export const staffPalette = {
  /** Glyphs, stems, beams, text. */
  ink: 'rgba(236, 231, 221, 0.92)',
  /** Staff, ledger and bar lines, bar numbers. */
  lines: 'rgba(236, 231, 221, 0.42)',
  header: 'rgba(17, 14, 12, 0.97)',
  area: 'rgba(0, 0, 0, 0.3)',
} as const;

export const playheadColour = 'rgba(229, 72, 77, 0.85)';

export interface StaffView extends StaffFrame {
  readonly context: Context2D;
  readonly notation: Notation;
  readonly hidden: Readonly<Record<HandLetter, boolean>>;
  readonly fontLoaded: boolean;
  /** The music font at four spaces to the em. */
  readonly musicFont: string;
  /** The context's pixel ratio. */
  readonly ratio: number;
  x(tick: number): number;
  y(hand: HandLetter, step: number): number;
}

export function staffView(
  context: Context2D,
  notation: Notation,
  frame: StaffFrame,
  hidden: Readonly<Record<HandLetter, boolean>>,
  fontLoaded: boolean,
  musicFont: string,
): StaffView {
  return {
    ...frame,
    context,
    notation,
    hidden,
    fontLoaded,
    musicFont,
    ratio: pixelRatioOf(context),
    x: (tick) => xOfTick(frame, tick),
    y: (hand, step) => yOfStep(frame, hand, step),
  };
}

/** A note takes its finger's colour while its press sounds, the hand's without a finger; else ink. */
export function headColour(view: StaffView, event: NotationEvent | undefined): string {
  if (event !== undefined && event.tick <= view.tick && view.tick < event.end) return fingerColour(event.finger, theme);
  return staffPalette.ink;
}

export function setFaded(view: StaffView, faded: boolean): void {
  view.context.globalAlpha = faded ? fadedAlpha : 1;
}

export function fillBar(context: Context2D, bar: Bar): void {
  context.fillRect(bar.x, bar.y, bar.w, bar.h);
}

/** Straight pieces per curve of a crescent: far within a tenth of a pixel of the curve for any slur that fits a staff. */
const crescentPieces = 48;

/**
 * A crescent filled as a polygon of short straight pieces. A crescent is thinner than a
 * pixel along most of its length; the canvas flattens a curve differently when a clip
 * cuts it (as at the edge of a kept picture of the music) than when none does, which
 * would make the same slur look solid in one picture and broken in the next. Straight
 * pieces are cut without changing.
 */
export function fillCrescent(context: Context2D, c: Crescent): void {
  context.beginPath();
  context.moveTo(c.x0, c.y0);
  const curve = (fromX: number, fromY: number, controlY: number, toX: number, toY: number): void => {
    for (let i = 1; i <= crescentPieces; i++) {
      const t = i / crescentPieces;
      const a = (1 - t) * (1 - t);
      const b = 2 * t * (1 - t);
      const d = t * t;
      context.lineTo(a * fromX + b * c.cx + d * toX, a * fromY + b * controlY + d * toY);
    }
  };
  curve(c.x0, c.y0, c.outerY, c.x1, c.y1);
  curve(c.x1, c.y1, c.innerY, c.x0, c.y0);
  context.fill();
}

export function strokePolyline(context: Context2D, points: readonly { x: number; y: number }[], width: number): void {
  context.beginPath();
  points.forEach((p, i) => (i === 0 ? context.moveTo(p.x, p.y) : context.lineTo(p.x, p.y)));
  context.lineWidth = width;
  context.stroke();
}

/** Ledger lines and grace stems are at least a pixel thick, like every hairline of the staff. */
export function hairline(thickness: number): number {
  return Math.max(1, thickness);
}

/**
 * How far a glyph reaches from its origin in staff spaces (from the font's bounding
 * boxes, with a margin for smoothing), so that its kept picture holds all of it; the
 * glyphs not named reach less than the default.
 */
const glyphReach: ReadonlyMap<string, number> = new Map([
  [musicGlyphs.gClef, 4.6],
  [musicGlyphs.fClef, 2.8],
  ...Object.values(flagGlyphs.up).map((g): [string, number] => [g, 3.5]),
  ...Object.values(flagGlyphs.down).map((g): [string, number] => [g, 3.5]),
  [restGlyphs[0.25]!, 2.2],
  [restGlyphs[0.125]!, 2.2],
]);
const defaultReach = 2;

/**
 * Draws one music glyph with its origin at (x, y): from a picture of it kept per size,
 * colour and alignment, as copying a small picture costs a fraction of setting the
 * glyph as text, and a frame sets hundreds.
 */
export function stampGlyph(
  view: StaffView,
  glyph: string,
  x: number,
  y: number,
  colour: string,
  scale = 1,
  align: CanvasTextAlign = 'left',
): void {
  const size = view.space * scale;
  const reach = (glyphReach.get(glyph) ?? defaultReach) * size;
  drawSprite(
    view.context,
    `staff|${glyph}|${size}|${colour}|${align}`,
    x,
    y,
    reach,
    (context) => {
      context.font = musicFont(size);
      context.fillStyle = colour;
      context.textAlign = align;
      context.textBaseline = 'alphabetic';
      context.fillText(glyph, 0, 0);
    },
    view.ratio,
  );
}
