import { describe, expect, it } from 'vitest';
import {
  aheadColumns,
  keepsTile,
  mendColumns,
  mendGap,
  stripColumns,
  tilesAhead,
  tilesToFill,
  tileWidth,
  type Columns,
} from './tile-plan';

const W = tileWidth;

describe('the kept strip of the scrolling music', () => {
  it('holds the view from the tile edge left of it, one size for every place the view scrolls to', () => {
    // A 1280-column band: five tiles may not reach, six always do.
    expect(stripColumns(100, 1380)).toEqual({ from: 0, to: 6 * W });
    expect(stripColumns(700, 1980)).toEqual({ from: 2 * W, to: 8 * W });
    expect(stripColumns(512, 1792)).toEqual({ from: 2 * W, to: 8 * W });
    for (let left = 0; left < 3 * W; left += 7) {
      const strip = stripColumns(left, left + 1280);
      expect(strip.from <= left && strip.to >= left + 1280, `view from ${left}`).toBe(true);
      expect(strip.to - strip.from).toBe(6 * W);
      expect(strip.from % W).toBe(0);
    }
  });

  it('fills only the tiles the kept picture does not hold', () => {
    const strip = { from: W, to: 7 * W };
    expect(tilesToFill(strip, { from: 0, to: 0 })).toEqual([1, 2, 3, 4, 5, 6]);
    // Moved one tile on: it keeps five of them.
    expect(tilesToFill(strip, { from: W, to: 6 * W })).toEqual([6]);
    expect(tilesToFill(strip, strip)).toEqual([]);
  });

  it('draws ahead the two tiles the strip takes in next and keeps only those', () => {
    expect(aheadColumns).toBe(2 * W);
    const strip = { from: W, to: 7 * W };
    expect(tilesAhead(strip)).toEqual([7, 8]);
    expect([5, 6, 7, 8, 9].map((k) => keepsTile(k, strip))).toEqual([false, false, true, true, false]);
  });

  it('mends whole device columns, one more either side, joins near ones and keeps within the strip', () => {
    const strip = { from: 0, to: 1536 };
    // At pixel ratio 1.5: 10.2–20 is device columns 15.3–30, so 14–31.
    expect(mendColumns([{ from: 10.2, to: 20 }], 1.5, strip)).toEqual([{ from: 14, to: 31 }]);
    const spans = [
      { from: 300, to: 320 },
      { from: 100, to: 150 },
      { from: 140, to: 160 },
      // Fewer than `mendGap` columns after the last: joined.
      { from: 161 + mendGap - 3, to: 200 },
      { from: -40, to: 3 },
      { from: 1530, to: 1600 },
      { from: 1700, to: 1800 },
    ];
    expect(mendColumns(spans, 1, strip)).toEqual([
      { from: 0, to: 4 },
      { from: 99, to: 201 },
      { from: 299, to: 321 },
      { from: 1529, to: 1536 },
    ]);
    expect(mendColumns([], 1, strip)).toEqual([]);
  });

  it('never paints a tile it shows nor more than one tile a frame while playing steadily, however fast the music scrolls', () => {
    // A 1280-column band scrolled by `speed` columns each frame; the dense piece at 200 %
    // scrolls about 6 columns a frame at 60 frames a second, 60 is that pace at 6 a second.
    for (const speed of [4, 12, 40, 60]) {
      const kept = new Set<number>();
      let held: Columns = { from: 0, to: 0 };
      const perFrame: number[] = [];
      for (let frame = 0; frame < 400; frame++) {
        const left = 5000 + frame * speed;
        const strip = stripColumns(left, left + 1280);
        const fill = tilesToFill(strip, { from: Math.max(held.from, strip.from), to: Math.min(held.to, strip.to) });
        const painted = fill.filter((k) => !kept.has(k));
        for (const k of [...kept]) if (!keepsTile(k, strip)) kept.delete(k);
        const next = tilesAhead(strip).find((k) => !kept.has(k));
        const ahead = painted.length === 0 && next !== undefined ? [next] : [];
        for (const k of ahead) kept.add(k);
        held = strip;
        perFrame.push(painted.length + ahead.length);
        if (frame > 0) expect(painted, `${speed} columns a frame, frame ${frame}`).toEqual([]);
      }
      expect(perFrame[0]).toBe(6);
      expect(Math.max(...perFrame.slice(1))).toBe(1);
    }
  });
});
