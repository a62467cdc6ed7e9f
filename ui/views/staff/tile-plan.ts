// Which columns of the scrolling music a kept strip holds, which of its tiles a frame fills
// and which tiles it draws ahead. The staff keeps one strip of the music in the look of the
// last position it showed, a little wider than the view and cut on tile edges; a frame mends
// only the columns whose look changed since, and fills only the tiles that scrolled in. Tiles
// coming in at the right edge look as before the playing reaches them, so each is drawn
// ahead in that look, at most one a frame, and copied in when the strip moves. Pure
// arithmetic in device columns of the music's own frame, so every rule can be tested with
// numbers.

/** A tile's width in device pixels. */
export const tileWidth = 256;
/** How far beyond the strip the tiles are drawn ahead, in device columns of scrolling. */
export const aheadColumns = 2 * tileWidth;
/** Mended stretches closer than this many columns are mended as one. */
export const mendGap = 24;

/** Device columns [from, to) of the music. */
export interface Columns {
  from: number;
  to: number;
}

/**
 * The strip that holds view columns [left, right): from the tile edge at or left of `left`,
 * as many whole tiles as any view `width` columns wide can touch, so that its size stays
 * the same while the music scrolls.
 */
export function stripColumns(left: number, right: number): Columns {
  const from = Math.floor(left / tileWidth) * tileWidth;
  return { from, to: from + (Math.ceil((right - left) / tileWidth) + 1) * tileWidth };
}

/** The tiles of `strip` that `held` (the columns a kept picture already holds) does not. */
export function tilesToFill(strip: Columns, held: Columns): number[] {
  const tiles: number[] = [];
  for (let k = strip.from / tileWidth; k * tileWidth < strip.to; k++) {
    const at = k * tileWidth;
    if (at < held.from || at + tileWidth > held.to) tiles.push(k);
  }
  return tiles;
}

/** Tiles right of the strip, nearest first, that the strip takes in within `aheadColumns` of scrolling. */
export function tilesAhead(strip: Columns): number[] {
  const first = strip.to / tileWidth;
  return Array.from({ length: aheadColumns / tileWidth }, (_, i) => first + i);
}

/** The tiles worth keeping: those the strip takes in next; the ones it holds live on in it. */
export function keepsTile(k: number, strip: Columns): boolean {
  return k * tileWidth >= strip.to && k * tileWidth < strip.to + aheadColumns;
}

/**
 * Stretches of x (at `ratio` device columns a unit) as whole device columns within `within`,
 * one more either side for smoothing, ascending, and joined where fewer than `mendGap`
 * columns part them: fewer, larger pieces to mend.
 */
export function mendColumns(spans: readonly { from: number; to: number }[], ratio: number, within: Columns): Columns[] {
  const cut = spans
    .map((s) => ({
      from: Math.max(within.from, Math.floor(s.from * ratio) - 1),
      to: Math.min(within.to, Math.ceil(s.to * ratio) + 1),
    }))
    .filter((c) => c.from < c.to)
    .sort((a, b) => a.from - b.from);
  const joined: Columns[] = [];
  for (const c of cut) {
    const last = joined[joined.length - 1];
    if (last !== undefined && c.from - last.to < mendGap) last.to = Math.max(last.to, c.to);
    else joined.push({ ...c });
  }
  return joined;
}
