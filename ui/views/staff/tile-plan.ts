// Which kept pictures of the scrolling music a frame shows and which one it draws ahead.
// Drawing a tile of dense music costs many milliseconds; if a frame had to draw the tiles it
// shows, a slow frame would let the music move further, so the next frame would need more
// new tiles still. Instead each frame draws at most one tile the playing will reach soon,
// nearest first, so that the tiles a frame shows are almost always ready; one that is not
// (after a jump, or at the start) is drawn on the frame that shows it. Pure arithmetic in
// device columns of the music's own frame, so every rule can be tested with numbers.

/** A tile's width in device pixels. */
export const tileWidth = 256;
/** How far ahead of what shows the tiles are drawn, in device columns of scrolling. */
export const aheadColumns = 2 * tileWidth;
/** Tiles drawn ahead per frame, and only on a frame that drew none it shows. */
export const aheadPerFrame = 1;

/** One tile in one look: before the playing reaches it, or once played. */
export interface TileLook {
  k: number;
  played: boolean;
}

/** A tile a frame shows, with the columns it is cut to where only part of it shows. */
export interface ShownTile extends TileLook {
  clip: [from: number, to: number] | null;
}

/**
 * The tiles a frame over columns [left, right) shows: the played look left of `playedTo`,
 * the unplayed look from `liveTo` on (between the two the live stretch is drawn afresh).
 */
export function shownTiles(left: number, right: number, playedTo: number, liveTo: number): ShownTile[] {
  const shown: ShownTile[] = [];
  for (const [from, to, played] of [
    [left, Math.min(right, playedTo), true],
    [Math.max(left, liveTo), right, false],
  ] as const) {
    for (let k = Math.floor(from / tileWidth); from < to && k * tileWidth < to; k++) {
      const at = k * tileWidth;
      shown.push({ k, played, clip: at < from || at + tileWidth > to ? [from, to] : null });
    }
  }
  return shown;
}

/**
 * The tiles the music needs within `aheadColumns` more of scrolling and does not show yet,
 * nearest first: the unplayed look of tiles coming in at the right edge, and the played look
 * of tiles the playing moves into, the whole live stretch among them (it ends at `liveTo`,
 * and a long note ending can play it all at once). Ties go to the unplayed look, which comes
 * into sight.
 */
export function tilesAhead(right: number, playedTo: number, liveTo: number): TileLook[] {
  const needs: Array<TileLook & { distance: number }> = [];
  for (let k = Math.ceil(right / tileWidth); k * tileWidth < right + aheadColumns; k++)
    needs.push({ k, played: false, distance: k * tileWidth - right });
  // Not beyond the tiles kept (`keepsTile`), which would be dropped and drawn again.
  const playedEnd = Math.min(Math.max(playedTo, liveTo), right) + aheadColumns;
  for (let k = Math.ceil(playedTo / tileWidth); k * tileWidth < playedEnd; k++)
    needs.push({ k, played: true, distance: k * tileWidth - playedTo });
  needs.sort((a, b) => a.distance - b.distance || Number(a.played) - Number(b.played));
  return needs.map(({ k, played }) => ({ k, played }));
}

/**
 * What one frame draws: every shown tile not kept yet (all at once, so that nothing shows
 * missing), and, on a frame that needs none of those, up to `aheadPerFrame` of the tiles
 * ahead not kept yet.
 */
export function tilesToDraw(
  shown: readonly TileLook[],
  ahead: readonly TileLook[],
  kept: (tile: TileLook) => boolean,
): { now: TileLook[]; ahead: TileLook[] } {
  const now = shown.filter((tile) => !kept(tile));
  return { now, ahead: now.length > 0 ? [] : ahead.filter((tile) => !kept(tile)).slice(0, aheadPerFrame) };
}

/** The tiles worth keeping: those in view, one either side, and those drawn ahead. */
export function keepsTile(k: number, left: number, right: number): boolean {
  return k >= Math.floor(left / tileWidth) - 1 && k * tileWidth < right + aheadColumns;
}
