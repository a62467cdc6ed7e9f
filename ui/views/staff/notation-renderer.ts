// The grand staff for one playing position: staff lines, bar lines with their numbers
// and key or metre changes, the notes and marks of both hands, the fixed header with
// clefs, key and time signature, and the playhead. Only the bars, segments and marks in
// view are visited, found by binary search; the scrolling music comes from kept pictures
// where it looks as it did before the playing reached it or as it will once played
// (./staff-tiles), and is drawn afresh only around the playhead. The ground under it (tint,
// staff lines, header) is kept as a picture too, and header and music can be drawn apart,
// so that a screen which keeps them on layers of their own repaints only the music.
import type { HandLetter } from '../../model/types';
import { pixelRatioOf, type Context2D } from '../canvas';
import { cachedLayer, copyLayerPart, layerKey, type LayerCache } from '../layers';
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
import type { StaffFrame } from './staff-frame';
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
  drawStaffHeader(context, notation, seconds, rect);
  drawStaffMusic(context, notation, seconds, rect, options);
}

/** The same picture with the ground and all the music drawn afresh, as a frame without kept pictures shows it. */
export function drawNotationAfresh(
  context: Context2D,
  notation: Notation,
  seconds: number,
  rect: Rect,
  options: NotationOptions = {},
): void {
  const exact = frameAt(notation, seconds, rect);
  if (exact === undefined) return;
  paintGround(context, notation, exact, rect);
  drawMusicOver(context, notation, exact, rect, options, false);
}

function frameAt(notation: Notation, seconds: number, rect: Rect): StaffFrame | undefined {
  const ticks = notation.tempo.secondsToTick(seconds);
  return staffFrame(notation, staffExtents(notation), rect, Number.isFinite(ticks) ? ticks : 0);
}

/** The part of the band the music scrolls through: right of the header. */
function musicRect(frame: StaffFrame, rect: Rect): Rect {
  return { x: frame.musicLeft, y: rect.y, w: frame.right - frame.musicLeft, h: rect.h };
}

function headerRect(frame: StaffFrame, rect: Rect): Rect {
  return { x: rect.x, y: rect.y, w: frame.musicLeft - rect.x, h: rect.h };
}

/** What tells one ground of the band at `rect` from another: the key and metre its header shows. */
export function staffGroundKey(notation: Notation, seconds: number, rect: Rect): string {
  const exact = frameAt(notation, seconds, rect);
  return exact === undefined ? '' : groundKey(notation, exact);
}

function groundKey(notation: Notation, frame: StaffFrame): string {
  const bar = notation.bars[currentBarIndex(notation.bars, frame.tick)]!;
  return `${keyAt(notation.keys, notation.fifths, bar.tick)}|${bar.num}/${bar.den}`;
}

/** Where `drawStaffHeader` draws: the band left of the music; nothing when no staff fits. */
export function staffHeaderRect(notation: Notation, seconds: number, rect: Rect): Rect {
  const exact = frameAt(notation, seconds, rect);
  return exact === undefined ? { x: rect.x, y: rect.y, w: 0, h: 0 } : headerRect(exact, rect);
}

/** Where `drawStaffMusic` draws: the band right of the header; nothing when no staff fits. */
export function staffMusicRect(notation: Notation, seconds: number, rect: Rect): Rect {
  const exact = frameAt(notation, seconds, rect);
  return exact === undefined ? { x: rect.x, y: rect.y, w: 0, h: 0 } : musicRect(exact, rect);
}

const groundCache: LayerCache = new WeakMap();

/**
 * Copies the band's ground (its tint, the staff lines and the header with clefs, key and time
 * signature), kept as a picture since it changes only with the key and metre: the header's
 * side or the music's, parted at a whole device column so that no column gets the tint twice.
 */
function copyGround(
  context: Context2D,
  notation: Notation,
  frame: StaffFrame,
  rect: Rect,
  side: 'header' | 'music',
): void {
  const ratio = pixelRatioOf(context);
  const split = Math.round(frame.musicLeft * ratio) / ratio;
  const [from, to] = side === 'header' ? [rect.x, split] : [split, rect.x + rect.w];
  const key = layerKey([groundKey(notation, frame), rect.x, rect.y, rect.w, rect.h, ratio, musicFontLoaded()]);
  const layer = cachedLayer(groundCache, notation, key, rect, ratio, (c) => paintGround(c, notation, frame, rect));
  if (layer) {
    // Half a device pixel inside the split, so that widening to whole pixels stops at it.
    const inset = 0.5 / ratio;
    const [x0, x1] = side === 'header' ? [from, to - inset] : [from + inset, to];
    copyLayerPart(context, layer, ratio, { x: x0, y: rect.y, w: x1 - x0, h: rect.h });
    return;
  }
  context.save();
  context.beginPath();
  context.rect(from, rect.y, to - from, rect.h);
  context.clip();
  paintGround(context, notation, frame, rect);
  context.restore();
}

function paintGround(context: Context2D, notation: Notation, frame: StaffFrame, rect: Rect): void {
  const view = staffView(context, notation, frame, { R: false, L: false }, musicFontLoaded(), musicFont(frame.space));
  context.save();
  context.beginPath();
  context.rect(rect.x, rect.y, rect.w, rect.h);
  context.clip();
  context.fillStyle = staffPalette.area;
  context.fillRect(rect.x, rect.y, rect.w, rect.h);
  context.textAlign = 'left';
  context.textBaseline = 'alphabetic';
  drawStaffLines(view, rect.x + 0.4 * view.space, view.right);
  drawHeader(view, rect);
  context.restore();
}

/** The band's header: clefs, key and time signature, which change only with the key and metre. */
export function drawStaffHeader(context: Context2D, notation: Notation, seconds: number, rect: Rect): void {
  const exact = frameAt(notation, seconds, rect);
  if (exact !== undefined) copyGround(context, notation, exact, rect, 'header');
}

/** The band right of the header: its ground, the scrolling music and the playhead. */
export function drawStaffMusic(
  context: Context2D,
  notation: Notation,
  seconds: number,
  rect: Rect,
  options: NotationOptions = {},
): void {
  const exact = frameAt(notation, seconds, rect);
  if (exact === undefined) return;
  copyGround(context, notation, exact, rect, 'music');
  drawMusicOver(context, notation, exact, rect, options, true);
}

/** The scrolling music and the playhead over the ground, cut where the header starts. */
function drawMusicOver(
  context: Context2D,
  notation: Notation,
  exact: StaffFrame,
  rect: Rect,
  options: NotationOptions,
  kept: boolean,
): void {
  const hidden = { R: options.hidden?.R === true, L: options.hidden?.L === true };
  const view = staffView(context, notation, exact, hidden, musicFontLoaded(), musicFont(exact.space));
  const music = musicRect(exact, rect);
  context.save();
  context.beginPath();
  context.rect(music.x, music.y, music.w, music.h);
  context.clip();
  context.textAlign = 'left';
  context.textBaseline = 'alphabetic';
  drawScrolling(view, music, kept);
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
