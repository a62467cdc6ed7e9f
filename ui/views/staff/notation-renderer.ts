// The grand staff for one playing position: staff lines, bar lines with their numbers
// and key or metre changes, the notes and marks of both hands, the fixed header with
// clefs, key and time signature, and the playhead. Only the bars, segments and marks in
// view are visited, found by binary search; the scrolling music comes from a kept picture
// (./staff-tiles), drawn afresh only where its look changed since the last frame.
import { reachedTick } from '../../model/tempo';
import type { HandLetter } from '../../model/types';
import type { Context2D } from '../canvas';
import { keyChangeAt, signAdvance } from './key-change';
import { flatSteps, musicFont, musicFontLoaded, musicGlyphs, sharpSteps, timeSignatureDigits } from './music-font';
import { hands, middleLineStep } from './notation-model';
import type { BarSpan, Notation } from './notation-model';
import { keyAt } from './spelling';
import { staffExtents } from './staff-extents';
import { barLineShown, barLineX, barRange, currentBarIndex, musicOffset, musicWindow, staffFrame } from './staff-frame';
import { drawMusic } from './staff-music';
import { drawKeptMusic } from './staff-tiles';
import type { StaffView } from './staff-view';
import { playheadColour, stampGlyph, staffPalette, staffView } from './staff-view';
import type { Rect } from '../theme';

export interface NotationOptions {
  /** Hands whose notes and marks are left out; their staves stay. */
  hidden?: Partial<Record<HandLetter, boolean>>;
}

export const barNumberFont = 'system-ui, -apple-system, sans-serif';
/** Key signs and changes sit on the treble staff and 14 steps lower on the bass staff. */
const bassOffset = 14;

/** Draws the staff at a position (seconds of piece time) into rect; nothing when rect is too small. */
export function drawNotation(
  context: Context2D,
  notation: Notation,
  seconds: number,
  rect: Rect,
  options: NotationOptions = {},
): void {
  drawStaff(context, notation, seconds, rect, options, true);
}

/** The same picture with all the music drawn afresh, as a frame without kept pictures shows it. */
export function drawNotationAfresh(
  context: Context2D,
  notation: Notation,
  seconds: number,
  rect: Rect,
  options: NotationOptions = {},
): void {
  drawStaff(context, notation, seconds, rect, options, false);
}

function drawStaff(
  context: Context2D,
  notation: Notation,
  seconds: number,
  rect: Rect,
  options: NotationOptions,
  kept: boolean,
): void {
  // As the bar arithmetic judges it: what starts at the position's time in seconds has started.
  const ticks = reachedTick(notation.tempo.secondsToTick(seconds), notation.ppq);
  const exact = staffFrame(notation, staffExtents(notation), rect, Number.isFinite(ticks) ? ticks : 0);
  if (exact === undefined) return;
  const hidden = { R: options.hidden?.R === true, L: options.hidden?.L === true };
  const view = staffView(context, notation, exact, hidden, musicFontLoaded(), musicFont(exact.space));

  context.save();
  context.beginPath();
  context.rect(rect.x, rect.y, rect.w, rect.h);
  context.clip();
  context.fillStyle = staffPalette.area;
  context.fillRect(rect.x, rect.y, rect.w, rect.h);
  context.textAlign = 'left';
  context.textBaseline = 'alphabetic';

  drawStaffLines(view, rect.x + 0.4 * view.space, view.right);
  drawScrolling(view, rect, kept);
  drawHeader(view, rect);
  drawPlayhead(view);
  context.restore();
}

function drawStaffLines(view: StaffView, from: number, to: number): void {
  const { context, space } = view;
  const thickness = Math.max(1, 0.11 * space);
  context.fillStyle = staffPalette.lines;
  for (const hand of hands) {
    for (let k = 0; k < 5; k++)
      context.fillRect(from, view.bottom[hand] - k * space - thickness / 2, to - from, thickness);
  }
}

/** One line through both staves: from the treble top line to the bass bottom line. */
function fillBarLine(view: StaffView, x: number, width: number): void {
  view.context.fillStyle = staffPalette.lines;
  view.context.fillRect(x, view.trebleTop, width, view.bottom.L - view.trebleTop);
}

function drawBarLines(view: StaffView): void {
  const { context, space, notation } = view;
  const [from, to] = barRange(view, notation.bars);
  context.font = `${Math.max(9, 0.95 * space)}px ${barNumberFont}`;
  for (let index = from; index < to; index++) {
    const bar = notation.bars[index]!;
    const change = keyChangeAt(notation, index);
    const x = barLineX(view, bar, change);
    if (!barLineShown(view, x, change)) continue;
    if (change !== undefined && view.fontLoaded) {
      context.font = view.musicFont;
      context.fillStyle = staffPalette.ink;
      let pen = x + 0.45 * space;
      const oldSteps = change.from > 0 ? sharpSteps : flatSteps;
      for (let n = change.kept; n < change.kept + change.naturals; n++) {
        drawOnBothStaves(view, musicGlyphs.natural, pen, oldSteps[n] ?? 0);
        pen += signAdvance * space;
      }
      if (change.signs > 0) {
        const [glyph, steps] = change.to > 0 ? [musicGlyphs.sharp, sharpSteps] : [musicGlyphs.flat, flatSteps];
        for (let n = 0; n < Math.abs(change.to); n++) {
          drawOnBothStaves(view, glyph, pen, steps[n] ?? 0);
          pen += signAdvance * space;
        }
      }
      if (change.time) drawTimeSignature(view, bar, pen + 0.2 * space);
      context.font = `${Math.max(9, 0.95 * space)}px ${barNumberFont}`;
    }
    fillBarLine(view, x - 0.09 * space, 0.18 * space);
    context.fillText(String(index + 1), x + 0.4 * space, view.bottom.R - 4.6 * space);
  }
}

function drawOnBothStaves(view: StaffView, glyph: string, x: number, trebleStep: number): void {
  stampGlyph(view, glyph, x, view.y('R', trebleStep), staffPalette.ink);
  stampGlyph(view, glyph, x, view.y('L', trebleStep - bassOffset), staffPalette.ink);
}

function drawTimeSignature(view: StaffView, bar: BarSpan, x: number): void {
  const num = timeSignatureDigits(bar.num);
  const den = timeSignatureDigits(bar.den);
  for (const hand of hands) {
    view.context.fillText(num, x, view.y(hand, middleLineStep[hand] + 2));
    view.context.fillText(den, x, view.y(hand, middleLineStep[hand] - 2));
  }
}

/**
 * The music, in its own frame with the context moved to where its tick 0 lies: from kept
 * pictures or, with `kept` off (or no surface to keep them on), all afresh.
 */
function drawScrolling(view: StaffView, rect: Rect, kept: boolean): void {
  const { context, ratio } = view;
  const offset = musicOffset(view, ratio);
  const m = context.getTransform();
  context.save();
  context.setTransform(m.a, m.b, m.c, m.d, m.e + offset, m.f);
  const columns = { from: Math.floor(rect.x * ratio) - offset, to: Math.ceil((rect.x + rect.w) * ratio) - offset };
  if (!kept || !drawKeptMusic(view, columns, rect, paintMusic)) {
    const music = musicWindow(view, columns.from / ratio, columns.to / ratio);
    paintMusic(staffView(context, view.notation, music, view.hidden, view.fontLoaded, view.musicFont));
  }
  context.restore();
}

/** What scrolls: the bar lines, then the notes and marks once the music font is there. */
function paintMusic(view: StaffView): void {
  view.context.textAlign = 'left';
  view.context.textBaseline = 'alphabetic';
  drawBarLines(view);
  if (view.fontLoaded) drawMusic(view);
}

function drawHeader(view: StaffView, rect: Rect): void {
  const { context, space, notation } = view;
  context.fillStyle = staffPalette.header;
  context.fillRect(rect.x, rect.y, view.musicLeft - rect.x, rect.h);
  const lineStart = rect.x + 0.4 * space;
  drawStaffLines(view, lineStart, view.musicLeft);
  fillBarLine(view, lineStart, Math.max(1, 0.18 * space));
  if (!view.fontLoaded) return;

  context.font = view.musicFont;
  context.fillStyle = staffPalette.ink;
  stampGlyph(view, musicGlyphs.gClef, rect.x + 0.9 * space, view.y('R', 32), staffPalette.ink);
  stampGlyph(view, musicGlyphs.fClef, rect.x + 0.9 * space, view.y('L', 24), staffPalette.ink);
  const bar = notation.bars[currentBarIndex(notation.bars, view.tick)]!;
  const key = keyAt(notation.keys, notation.fifths, bar.tick);
  const [glyph, steps] = key > 0 ? [musicGlyphs.sharp, sharpSteps] : [musicGlyphs.flat, flatSteps];
  const signsX = rect.x + 3.6 * space;
  for (let n = 0; n < Math.abs(key); n++)
    drawOnBothStaves(view, glyph, signsX + n * signAdvance * space, steps[n] ?? 0);
  drawTimeSignature(view, bar, signsX + Math.abs(key) * signAdvance * space + 0.2 * space);
}

function drawPlayhead(view: StaffView): void {
  const x = view.playheadX;
  if (x < view.musicLeft || x > view.right) return;
  const { context, space } = view;
  const width = Math.max(1.5, 0.16 * space);
  context.fillStyle = playheadColour;
  context.fillRect(x - width / 2, view.trebleTop - 2 * space, width, view.bottom.L - view.trebleTop + 4 * space);
}
