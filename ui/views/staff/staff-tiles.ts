// The grand staff's music copied from kept pictures instead of drawn afresh on every frame.
// Drawing hundreds of glyphs costs several milliseconds where the canvas draws in software
// (as in the program's web view), copying a few pictures a fraction of one. The music is cut
// into tiles of a fixed width along the piece, each kept in the look it has before the
// playing reaches it and in the look it has once played (./staff-live); a frame copies the
// played look left of the live stretch, the unplayed look right of it, and draws only the
// live stretch afresh. The music is drawn in its own frame, moved to a whole device pixel
// (`musicOffset`), so a copied tile lands pixel for pixel where its music would be drawn.
import type { Context2D } from '../canvas';
import { textWidth } from '../canvas';
import { newSurface, type Surface } from '../layers';
import { labelFont } from './mark-drawing';
import { dynamicText } from './music-font';
import type { Notation } from './notation-model';
import { musicWindow } from './staff-frame';
import { insertionIndex, musicIndex } from './music-reach';
import { liveSpan, type TextReach } from './staff-live';
import { staffView } from './staff-view';
import type { StaffView } from './staff-view';
import type { Rect } from '../theme';
import { keepsTile, shownTiles, tilesAhead, tilesToDraw, tileWidth } from './tile-plan';

/** Draws the scrolling music (bar lines, notes, marks) in a view's window. */
export type PaintMusic = (view: StaffView) => void;

interface Tile {
  played?: Surface;
  unplayed?: Surface;
}

/** The tiles of one staff geometry: one set for the screen, one for a recording. */
interface TileSet {
  key: string;
  /** The live stretch as last drawn, and everything that shaped it. */
  live?: { key: string; surface: Surface };
  /** Device rows of the staff's rectangle. */
  top: number;
  height: number;
  tiles: Map<number, Tile>;
  spare: Surface[];
  text: TextReach;
}

const setsPerNotation = 2;
const sets = new WeakMap<Notation, TileSet[]>();

/** Tiles made over the whole run, and how many of them a frame had to make to show them. */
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

/** Draws tile `k` of the music in one look; none when no surface can be drawn on. */
function drawTile(set: TileSet, view: StaffView, k: number, played: boolean, paint: PaintMusic): Surface | null {
  const surface = set.spare.pop() ?? newSurface();
  // Setting the size clears the surface and resets its context.
  surface.width = tileWidth;
  surface.height = set.height;
  const context = surface.getContext('2d');
  if (context === null) return null;
  const { ratio } = view;
  context.setTransform(ratio, 0, 0, ratio, -k * tileWidth, -set.top);
  // The look of a position before anything or after everything.
  const from = (k * tileWidth) / ratio;
  const frame = { ...musicWindow(view, from, from + tileWidth / ratio), tick: played ? Infinity : -Infinity };
  paint(staffView(context, view.notation, frame, view.hidden, view.fontLoaded, view.musicFont));
  tileStats.drawn++;
  return surface;
}

function tileOf(set: TileSet, view: StaffView, k: number, played: boolean, paint: PaintMusic): Surface | null {
  let tile = set.tiles.get(k);
  if (tile === undefined) set.tiles.set(k, (tile = {}));
  const kept = played ? tile.played : tile.unplayed;
  if (kept !== undefined) return kept;
  const made = drawTile(set, view, k, played, paint);
  if (made === null) return null;
  if (played) tile.played = made;
  else tile.unplayed = made;
  return made;
}

function clipColumns(context: Context2D, from: number, to: number, set: TileSet, ratio: number): void {
  context.beginPath();
  context.rect(from / ratio, set.top / ratio, (to - from) / ratio, set.height / ratio);
  context.clip();
}

/**
 * The live stretch over device columns [from, to) at the view's position, kept while nothing
 * in the music changes its look (which, in a dense passage, is only a few frames).
 */
function liveOf(set: TileSet, view: StaffView, from: number, to: number, paint: PaintMusic): Surface | null {
  const { changes } = musicIndex(view.notation);
  const t = view.tick;
  const key = [from, to, insertionIndex(changes, t, true), insertionIndex(changes, t, false)].join('|');
  if (set.live?.key === key) return set.live.surface;
  const surface = set.live?.surface ?? newSurface();
  surface.width = to - from;
  surface.height = set.height;
  const context = surface.getContext('2d');
  if (context === null) return null;
  const { ratio } = view;
  context.setTransform(ratio, 0, 0, ratio, -from, -set.top);
  paint(
    staffView(
      context,
      view.notation,
      musicWindow(view, from / ratio, to / ratio),
      view.hidden,
      view.fontLoaded,
      view.musicFont,
    ),
  );
  set.live = { key, surface };
  return surface;
}

/**
 * Draws the music of `view` from kept pictures over device columns [from, to) of the music:
 * tiles in their two looks, and the live stretch between them. The context is moved so that
 * the music's tick 0 lies at x = 0 (on a whole device pixel), and clipped to `rect` there.
 * False, with nothing drawn, when no surface can be made.
 */
export function drawKeptMusic(
  view: StaffView,
  columns: { from: number; to: number },
  rect: Rect,
  paint: PaintMusic,
): boolean {
  const { context, notation, ratio } = view;
  const set = tileSet(context, view, rect);
  const { from: left, to: right } = columns;
  const first = Math.floor(left / tileWidth);
  const last = Math.floor((right - 1) / tileWidth);
  // The live stretch is bounded by the tiles in view, so that it stays the same while the
  // music scrolls.
  const bound = (column: number): number => Math.min((last + 1) * tileWidth, Math.max(first * tileWidth, column));
  const live = liveSpan(notation, musicWindow(view, left / ratio, right / ratio), view.hidden, set.text);
  const liveFrom = bound(Math.floor(live.from * ratio));
  const liveTo = bound(Math.ceil(live.to * ratio));
  // Played look left of the live stretch, unplayed right of it; when nothing is live, the
  // two meet at any column between the last played and the first unplayed thing.
  const playedTo = Math.min(liveFrom, liveTo);

  // Every picture first, so that nothing is drawn when one cannot be made.
  const shown = shownTiles(left, right, playedTo, liveTo);
  const draw = tilesToDraw(shown, tilesAhead(right, playedTo, liveTo), ({ k, played }) => {
    const tile = set.tiles.get(k);
    return (played ? tile?.played : tile?.unplayed) !== undefined;
  });
  tileStats.now += draw.now.length;
  const pictures: Array<{ surface: Surface; at: number; width: number; clip: [from: number, to: number] | null }> = [];
  for (const { k, played, clip } of shown) {
    const surface = tileOf(set, view, k, played, paint);
    if (surface === null) return false;
    pictures.push({ surface, at: k * tileWidth, width: tileWidth, clip });
  }
  if (liveTo > liveFrom) {
    const surface = liveOf(set, view, liveFrom, liveTo, paint);
    if (surface === null) return false;
    pictures.push({ surface, at: liveFrom, width: liveTo - liveFrom, clip: null });
  }
  for (const { surface, at, width, clip } of pictures) {
    context.save();
    if (clip !== null) clipColumns(context, clip[0], clip[1], set, ratio);
    context.drawImage(surface, at / ratio, set.top / ratio, width / ratio, set.height / ratio);
    context.restore();
  }

  // Tiles that fall out of view go; the ones the playing reaches next are drawn ahead.
  for (const [k, tile] of set.tiles) {
    if (keepsTile(k, left, right)) continue;
    if (tile.played) set.spare.push(tile.played);
    if (tile.unplayed) set.spare.push(tile.unplayed);
    set.tiles.delete(k);
  }
  for (const { k, played } of draw.ahead) tileOf(set, view, k, played, paint);
  return true;
}
