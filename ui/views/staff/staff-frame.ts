// Where the grand staff lies in its rectangle for one playing position: the staff
// space, the lines of both staves, the fixed header, and the window of ticks that
// scrolls under a playhead which walks in from the header and then stays at 22 % of
// the music area. Pure arithmetic, so every figure can be tested.
import type { KeySignature } from '../../model/documents';
import { lastAtOrBefore } from '../../model/tempo';
import type { HandLetter } from '../../model/types';
import { signAdvance } from './key-change';
import { bottomLineStep } from './notation-model';
import type { BarSpan, KeyChange, Notation, StaffExtents } from './notation-model';
import type { Rect } from '../theme';

/** The staff stops growing here however tall its band. */
export const maxStaffSpace = 12;
/** Below this space, or this width, nothing is drawn: it could not be read. */
export const minStaffSpace = 3;
export const minStaffWidth = 120;
/** Where the playhead settles, as a fraction of the music area's width. */
export const playheadFraction = 0.22;
/** Staff spaces from the header's edge to tick 0. */
export const leadSpaces = 2.2;
/** Staff spaces per quarter note. */
export const quarterSpaces = 7.5;

export interface StaffFrame {
  /** Pixels between two staff lines. */
  space: number;
  trebleTop: number;
  /** y of each staff's bottom line. */
  bottom: Readonly<Record<HandLetter, number>>;
  /** x where the header ends and the music begins, and the rectangle's right edge. */
  musicLeft: number;
  right: number;
  /** x of tick 0 before scrolling, pixels per tick, and how far the music has moved left. */
  origin: number;
  scale: number;
  scroll: number;
  /**
   * The playing position in ticks, as starts and ends are judged against it (`reachedTick`):
   * every look the position gives the music (lit, faded, the header's bar) compares it alone.
   */
  tick: number;
  ppq: number;
  /** Ticks at the music's left edge and at the right edge. */
  leftTick: number;
  rightTick: number;
  /** Marks set as text are drawn from one quarter note before the music's left edge up to its right edge. */
  marksFrom: number;
  marksTo: number;
  playheadX: number;
  dynamicsY: number;
}

/** Total height of the grand staff in staff spaces. */
export function staffSpaces(extents: StaffExtents): number {
  return extents.above + 8 + extents.gap + extents.below;
}

/** Header width in staff spaces: clef, the widest key of the piece, time signature. */
export function headerSpaces(keys: readonly KeySignature[]): number {
  let widest = 0;
  for (const key of keys) widest = Math.max(widest, Math.abs(key.fifths));
  return 3.4 + signAdvance * widest + 2.6;
}

/** The frame of one picture; none when the rectangle is too small for a readable staff. */
export function staffFrame(
  notation: Pick<Notation, 'keys' | 'ppq'>,
  extents: StaffExtents,
  rect: Rect,
  tick: number,
): StaffFrame | undefined {
  const total = staffSpaces(extents);
  const space = Math.min(rect.h / total, maxStaffSpace);
  if (!(space >= minStaffSpace) || !(rect.w >= minStaffWidth)) return undefined;
  const trebleTop = rect.y + (rect.h - space * total) / 2 + space * extents.above;
  const bottom = { R: trebleTop + 4 * space, L: trebleTop + (8 + extents.gap) * space };
  const musicLeft = rect.x + space * headerSpaces(notation.keys);
  const right = rect.x + rect.w;
  const origin = musicLeft + leadSpaces * space;
  const scale = (quarterSpaces * space) / notation.ppq;
  const scroll = Math.max(0, tick * scale - ((right - musicLeft) * playheadFraction - leadSpaces * space));
  const tickAt = (x: number): number => (x - origin + scroll) / scale;
  const leftTick = tickAt(musicLeft);
  return {
    space,
    trebleTop,
    bottom,
    musicLeft,
    right,
    origin,
    scale,
    scroll,
    tick,
    ppq: notation.ppq,
    leftTick,
    rightTick: tickAt(right),
    marksFrom: leftTick - notation.ppq,
    marksTo: tickAt(right),
    playheadX: origin + Math.max(0, tick) * scale - scroll,
    dynamicsY: bottom.R + extents.dynamics * space,
  };
}

/**
 * Where the music's tick 0 lies, in whole device pixels: the music is drawn there (in a
 * frame of its own whose tick 0 is at x = 0), less than half a device pixel from the exact
 * place, so that every picture of it lands on the same pixels whatever the position and a
 * picture kept from an earlier frame matches one drawn afresh. The playhead keeps its
 * exact place.
 */
export function musicOffset(frame: StaffFrame, ratio: number): number {
  return Math.round((frame.origin - frame.scroll) * ratio);
}

/**
 * How far either side of its tick a mark set as text (a label, a dynamic) may reach, in
 * staff spaces; such marks are few, so visiting some that turn out to lie outside costs little.
 */
export const marksReach = 64;
/** Room left of a bar line for its number and its change glyphs beyond their own width, in staff spaces. */
const barLineRoom = 8;

/**
 * The music of the frame that may show between x = from and x = to, in the music's own
 * frame (tick 0 at x = 0, nothing scrolled): left and right tick at the two edges, the marks
 * set as text from either side, and a music area widened for the bar lines whose number or
 * change glyphs may reach in. What else reaches in from beyond the edges the drawing finds
 * (./music-reach). Its header and playhead are not to be drawn.
 */
export function musicWindow(frame: StaffFrame, from: number, to: number): StaffFrame {
  const tickAt = (x: number): number => x / frame.scale;
  const space = frame.space;
  return {
    ...frame,
    origin: 0,
    scroll: 0,
    musicLeft: from - barLineRoom * space,
    right: to + space,
    leftTick: tickAt(from),
    rightTick: tickAt(to),
    marksFrom: tickAt(from - marksReach * space),
    marksTo: tickAt(to + marksReach * space),
  };
}

export function xOfTick(frame: StaffFrame, tick: number): number {
  return frame.origin + tick * frame.scale - frame.scroll;
}

export function yOfStep(frame: StaffFrame, hand: HandLetter, step: number): number {
  return frame.bottom[hand] - ((step - bottomLineStep[hand]) * frame.space) / 2;
}

/** The bar line before a bar stands left of its first tick, further when a change follows it. */
export function barLineX(frame: StaffFrame, bar: BarSpan, change: KeyChange | undefined): number {
  return xOfTick(frame, bar.tick) - (2.1 + (change?.width ?? 0)) * frame.space;
}

/** Whether a bar line at x with a change of that width shows any part inside the music area. */
export function barLineShown(frame: StaffFrame, lineX: number, change: KeyChange | undefined): boolean {
  return lineX >= frame.musicLeft - (1 + (change?.width ?? 0)) * frame.space && lineX <= frame.right;
}

/**
 * Indices [from, to) of the bars whose lines may show. A line stands at least 2.1 spaces
 * left of its bar's tick and a change is at most 7 naturals, 7 signs and a metre wide,
 * and a line is hidden once it is more than 1 + its width spaces left of the music area:
 * so only bars starting between 1.1 spaces right of the music's edge and that widest
 * change beyond the right edge are visited, however long the piece.
 */
export function barRange(frame: StaffFrame, bars: readonly BarSpan[]): [from: number, to: number] {
  const widest = 2.1 + 14 * signAdvance + 3;
  const firstTick = (frame.musicLeft + 1.1 * frame.space - frame.origin + frame.scroll) / frame.scale;
  const lastTick = (frame.right + widest * frame.space - frame.origin + frame.scroll) / frame.scale;
  return [Math.max(1, firstAtOrAfter(bars, firstTick, byTick)), lastAtOrBefore(bars, lastTick, byTick) + 1];
}

/** The bar the header describes: the first one that ends after the position, else the first. */
export function currentBarIndex(bars: readonly BarSpan[], tick: number): number {
  const index = lastAtOrBefore(bars, tick, (b) => b.end) + 1;
  return index < bars.length ? index : 0;
}

/** Index of the first element whose key is at or after a value (the length when none is). */
export function firstAtOrAfter<T>(list: readonly T[], value: number, key: (item: T) => number): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (key(list[mid] as T) < value) low = mid + 1;
    else high = mid;
  }
  return low;
}

const byTick = (item: { tick: number }): number => item.tick;

/** Indices [from, to) of the elements of a tick-ordered list whose tick lies in [first, last]. */
export function tickRange(list: readonly { tick: number }[], first: number, last: number): [from: number, to: number] {
  return [firstAtOrAfter(list, first, byTick), lastAtOrBefore(list, last, byTick) + 1];
}
