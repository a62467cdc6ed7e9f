// The grand staff's music copied from a kept picture instead of drawn afresh on every frame.
// Drawing hundreds of glyphs costs several milliseconds where the canvas draws in software
// (as in the program's web view), copying one picture a fraction of one. The music is kept
// as one strip a little wider than the view, in the look of the last position drawn; a frame
// mends only the columns whose look changed since (./staff-live) and, when the music has
// scrolled a tile further, moves the strip and fills the tile that came in from one drawn
// ahead (./tile-plan). The music is drawn in its own frame, moved to a whole device pixel
// (`musicOffset`), so every picture of it lands pixel for pixel where its music would be drawn.
import type { Context2D } from '../canvas';
import { textWidth } from '../canvas';
import { newSurface, type Surface } from '../layers';
import { labelFont } from './mark-drawing';
import { dynamicText } from './music-font';
import type { Notation } from './notation-model';
import { musicWindow } from './staff-frame';
import { changedSpans, liveSpan, type TextReach } from './staff-live';
import { staffView } from './staff-view';
import type { StaffView } from './staff-view';
import type { Rect } from '../theme';
import type { Columns } from './tile-plan';
import { keepsTile, mendColumns, stripColumns, tilesAhead, tilesToFill, tileWidth } from './tile-plan';

/** Draws the scrolling music (bar lines, notes, marks) in a view's window. */
export type PaintMusic = (view: StaffView) => void;

/** The music over device columns `columns`, as it looks at `tick`. */
interface Strip {
  surface: Surface;
  columns: Columns;
  tick: number;
}

/** The tiles of one staff geometry: one set for the screen, one for a recording. */
interface TileSet {
  key: string;
  strip?: Strip;
  /** The strip's last surface, drawn on when the strip moves. */
  spareStrip?: Surface;
  /** Device rows of the staff's rectangle. */
  top: number;
  height: number;
  /** Tiles ahead of the strip, as they look before the playing reaches them. */
  tiles: Map<number, Surface>;
  spare: Surface[];
  text: TextReach;
}

const setsPerNotation = 2;
const sets = new WeakMap<Notation, TileSet[]>();

/** Tiles drawn over the whole run, and how many of them a frame had to draw to show them. */
export const tileStats = { drawn: 0, now: 0 };

function textReach(context: Context2D, notation: Notation, view: StaffView): TextReach {
  const labelStyle = `${1.7 * view.space}px ${labelFont}`;
  let labelHalf = 0;
  for (const label of notation.labels) labelHalf = Math.max(labelHalf, textWidth(context, labelStyle, label.text) / 2);
  let dynamic = 0;
  for (const mark of notation.dynamics)
    if (mark.end === undefined) dynamic = Math.max(dynamic, textWidth(context, view.musicFont, dynamicText(mark.mark)));
  return { labelHalf, dynamic };
}

function tileSet(context: Context2D, view: StaffView, rect: Rect): TileSet {
  const { notation, ratio } = view;
  const key = [ratio, rect.y, rect.h, view.space, view.hidden.R, view.hidden.L, view.fontLoaded].join('|');
  let list = sets.get(notation);
  if (list === undefined) sets.set(notation, (list = []));
  const found = list.find((s) => s.key === key);
  if (found !== undefined) return found;
  if (list.length >= setsPerNotation) list.shift();
  const top = Math.floor(rect.y * ratio);
  const set: TileSet = {
    key,
    top,
    height: Math.max(1, Math.ceil((rect.y + rect.h) * ratio) - top),
    tiles: new Map(),
    spare: [],
    text: textReach(context, notation, view),
  };
  list.push(set);
  return set;
}

/** Draws tile `k` of the music as it looks before the playing reaches it; none when no surface can be drawn on. */
function drawTile(set: TileSet, view: StaffView, k: number, paint: PaintMusic): Surface | null {
  const surface = set.spare.pop() ?? newSurface();
  // Setting the size clears the surface and resets its context.
  surface.width = tileWidth;
  surface.height = set.height;
  const context: Context2D | null = surface.getContext('2d');
  if (context === null) return null;
  const { ratio } = view;
  context.setTransform(ratio, 0, 0, ratio, -k * tileWidth, -set.top);
  const from = (k * tileWidth) / ratio;
  const frame = { ...musicWindow(view, from, from + tileWidth / ratio), tick: -Infinity };
  paint(staffView(context, view.notation, frame, view.hidden, view.fontLoaded, view.musicFont));
  tileStats.drawn++;
  return surface;
}

/**
 * Clears device columns `columns` of a strip's surface (which holds the columns from
 * `origin` on) and draws the music there as it looks at the view's position.
 */
function paintColumns(
  set: TileSet,
  context: Context2D,
  origin: number,
  view: StaffView,
  columns: Columns,
  paint: PaintMusic,
): void {
  const { ratio } = view;
  const { from, to } = columns;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(from - origin, 0, to - from, set.height);
  context.save();
  context.setTransform(ratio, 0, 0, ratio, -origin, -set.top);
  context.beginPath();
  context.rect(from / ratio, set.top / ratio, (to - from) / ratio, set.height / ratio);
  context.clip();
  const window = musicWindow(view, from / ratio, to / ratio);
  paint(staffView(context, view.notation, window, view.hidden, view.fontLoaded, view.musicFont));
  context.restore();
}

function overlap(a: Columns, b: Columns): Columns {
  return { from: Math.max(a.from, b.from), to: Math.min(a.to, b.to) };
}

/**
 * Brings the strip to the view's position over columns `columns`: mends in the kept strip the
 * columns whose look changed since it was drawn, then, if it held other columns, moves what
 * it shares with the new ones and fills the rest, from tiles drawn ahead where the playing
 * has not reached the music yet. False when no surface can be drawn on.
 */
function keepStrip(set: TileSet, view: StaffView, columns: Columns, paint: PaintMusic): boolean {
  const { notation, ratio, hidden } = view;
  const window = musicWindow(view, columns.from / ratio, columns.to / ratio);
  const old = set.strip;
  let held: Columns = { from: 0, to: 0 };
  if (old !== undefined) {
    const shared = overlap(old.columns, columns);
    const mend =
      shared.from < shared.to
        ? mendColumns(changedSpans(notation, window, hidden, set.text, old.tick, view.tick), ratio, shared)
        : [];
    const mended = mend.reduce((sum, c) => sum + c.to - c.from, 0);
    // Past half the strip, as after a jump, drawing it whole costs less.
    if (shared.from < shared.to && 2 * mended < columns.to - columns.from) {
      const context: Context2D | null = old.surface.getContext('2d');
      if (context === null) return false;
      for (const c of mend) paintColumns(set, context, old.columns.from, view, c, paint);
      old.tick = view.tick;
      held = shared;
      if (old.columns.from === columns.from && old.columns.to === columns.to) return true;
    }
  }

  const surface = set.spareStrip ?? newSurface();
  const width = columns.to - columns.from;
  if (surface.width !== width || surface.height !== set.height) {
    // Setting the size clears the surface and resets its context.
    surface.width = width;
    surface.height = set.height;
  }
  const context: Context2D | null = surface.getContext('2d');
  if (context === null) return false;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, width, set.height);
  if (old !== undefined && held.from < held.to) {
    const w = held.to - held.from;
    const h = set.height;
    context.drawImage(old.surface, held.from - old.columns.from, 0, w, h, held.from - columns.from, 0, w, h);
  }
  // Right of the live stretch the music looks as before the playing reaches it.
  const unplayedFrom = Math.ceil(liveSpan(notation, window, hidden, set.text).to * ratio);
  for (const k of tilesToFill(columns, held)) {
    const at = k * tileWidth;
    const tile = at >= unplayedFrom ? set.tiles.get(k) : undefined;
    if (tile !== undefined) {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.drawImage(tile, at - columns.from, 0);
      continue;
    }
    paintColumns(set, context, columns.from, view, { from: at, to: at + tileWidth }, paint);
    tileStats.drawn++;
    tileStats.now++;
  }
  set.spareStrip = old?.surface;
  set.strip = { surface, columns, tick: view.tick };
  return true;
}

/**
 * Draws the music of `view` from kept pictures over device columns [from, to) of the music.
 * The context is moved so that the music's tick 0 lies at x = 0 (on a whole device pixel),
 * and clipped to `rect` there. False, with nothing drawn, when no surface can be made.
 */
export function drawKeptMusic(
  view: StaffView,
  columns: { from: number; to: number },
  rect: Rect,
  paint: PaintMusic,
): boolean {
  const { context, ratio } = view;
  const set = tileSet(context, view, rect);
  const drawn = tileStats.drawn;
  const strip = stripColumns(columns.from, columns.to);
  if (!keepStrip(set, view, strip, paint)) return false;
  const { surface } = set.strip!;
  context.drawImage(surface, strip.from / ratio, set.top / ratio, (strip.to - strip.from) / ratio, set.height / ratio);

  // Tiles the strip took in go; the next one it will take in is drawn ahead, on a frame that drew no other.
  for (const [k, tile] of set.tiles) {
    if (keepsTile(k, strip)) continue;
    set.spare.push(tile);
    set.tiles.delete(k);
  }
  const next = tilesAhead(strip).find((k) => !set.tiles.has(k));
  if (next !== undefined && tileStats.drawn === drawn) {
    const tile = drawTile(set, view, next, paint);
    if (tile !== null) set.tiles.set(next, tile);
  }
  return true;
}
