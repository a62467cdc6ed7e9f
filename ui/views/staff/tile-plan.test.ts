import { describe, expect, it } from 'vitest';
import { aheadColumns, keepsTile, shownTiles, tilesAhead, tilesToDraw, tileWidth, type TileLook } from './tile-plan';

const W = tileWidth;
const name = ({ k, played }: TileLook): string => `${k}${played ? 'p' : 'u'}`;

describe('the kept tiles of the scrolling music', () => {
  it('shows the played look left of the live stretch and the unplayed look right of it, cut where they part', () => {
    // Columns 100–1380 (a 1280-pixel band), played up to 400, live from 400 to 700.
    const shown = shownTiles(100, 1380, 400, 700);
    expect(shown.map(name)).toEqual(['0p', '1p', '2u', '3u', '4u', '5u']);
    expect(shown.map((t) => t.clip)).toEqual([[100, 400], [100, 400], [700, 1380], null, null, [700, 1380]]);
    // Nothing live: the looks meet at one column, and a tile straddling it shows in both.
    expect(shownTiles(0, 512, 300, 300).map(name)).toEqual(['0p', '1p', '1u']);
  });

  it('draws ahead the tiles within two tiles of scrolling, nearest first, the incoming look first on a tie', () => {
    expect(aheadColumns).toBe(2 * W);
    // Right edge at 1380: tiles 6 (156 columns away) and 7 (412) come in; played to 400: tiles 2 (112) and 3 (368).
    expect(tilesAhead(1380, 400, 400).map(name)).toEqual(['2p', '6u', '3p', '7u']);
    // Both on a tile edge: the tile there is needed at once, the one after a tile later.
    expect(tilesAhead(1536, 512, 512).map(name)).toEqual(['6u', '2p', '7u', '3p']);
    // A live stretch from 400 to 900 may be played all at once: the played look reaches 512 beyond its end.
    expect(tilesAhead(1380, 400, 900).map(name)).toEqual(['2p', '6u', '3p', '7u', '4p', '5p']);
    // Never further than the tiles kept: to 512 beyond the right edge.
    expect(
      tilesAhead(1380, 1300, 1536)
        .filter((t) => t.played)
        .map(name),
    ).toEqual(['6p', '7p']);
    expect([6, 7, 8].map((k) => keepsTile(k, 100, 1380))).toEqual([true, true, false]);
  });

  it('draws every shown tile not kept at once, and ahead only one, only on a frame that drew none it shows', () => {
    const shown = shownTiles(100, 1380, 400, 700);
    const ahead = tilesAhead(1380, 400, 700);
    // After a jump nothing is kept: all six shown tiles are drawn now, none ahead.
    const jump = tilesToDraw(shown, ahead, () => false);
    expect(jump.now.map(name)).toEqual(['0p', '1p', '2u', '3u', '4u', '5u']);
    expect(jump.ahead).toEqual([]);
    // Everything shown is kept: the nearest tile ahead not yet kept, and only that one.
    const kept = new Set(['0p', '1p', '2u', '3u', '4u', '5u', '6u']);
    const steady = tilesToDraw(shown, ahead, (t) => kept.has(name(t)));
    expect(steady.now).toEqual([]);
    expect(steady.ahead.map(name)).toEqual(['2p']);
    // All kept: nothing to draw.
    expect(tilesToDraw(shown, [], (t) => kept.has(name(t)))).toEqual({ now: [], ahead: [] });
  });

  it('keeps the tiles in view, one to the left, and those drawn ahead', () => {
    const kept = [0, 1, 2, 5, 6, 7, 8].filter((k) => keepsTile(k, 700, 1380));
    // Tile 2 holds column 700; tile 1 is its left neighbour; 1380 + 512 reaches into tile 7.
    expect(kept).toEqual([1, 2, 5, 6, 7]);
  });

  it('never draws a shown tile nor more than one tile a frame while playing steadily, however fast the music scrolls', () => {
    // A 1280-column band, the playhead at 22 % and a live stretch 120 columns wide around it,
    // scrolled by `speed` columns each frame after a first frame that draws what it shows. The
    // dense piece at 200 % scrolls about 6 columns a frame at 60 frames a second; 60 columns
    // a frame is that pace at 6 frames a second.
    for (const speed of [4, 12, 40, 60]) {
      const kept = new Set<string>();
      const perFrame: number[] = [];
      for (let frame = 0; frame < 400; frame++) {
        const left = 5000 + frame * speed;
        const right = left + 1280;
        const playedTo = left + 282 - 60;
        const shown = shownTiles(left, right, playedTo, playedTo + 120);
        const draw = tilesToDraw(shown, tilesAhead(right, playedTo, playedTo + 120), (t) => kept.has(name(t)));
        for (const t of [...draw.now, ...draw.ahead]) kept.add(name(t));
        perFrame.push(draw.now.length + draw.ahead.length);
        if (frame > 0) expect(draw.now.map(name), `${speed} columns a frame, frame ${frame}`).toEqual([]);
      }
      expect(perFrame[0]).toBe(7);
      expect(Math.max(...perFrame.slice(1))).toBe(1);
    }
  });
});
