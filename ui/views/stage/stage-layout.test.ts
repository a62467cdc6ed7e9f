import { describe, expect, it } from 'vitest';
import { buttonAccordion, pianoAccordion } from '../../model/builtins';
import { instrumentGeometry } from '../instrument';
import type { Rect } from '../theme';
import {
  captionHeight,
  captionSize,
  clampZoomArea,
  siteLineHeight,
  stageLayoutOf,
  zoomFrame,
  zoomTarget,
  type LayoutInput,
} from './stage-layout';

const button = buttonAccordion('B');
const least = { above: 4, gap: 4, below: 3 };
const both = { title: 'Waltz', site: 'velmora.kestrune.com' };

const input = (over: Partial<LayoutInput> = {}): LayoutInput => ({
  instrument: button,
  room: least,
  staff: true,
  lanes: true,
  view: 'front',
  caption: undefined,
  compact: false,
  link: false,
  ...over,
});

const close = (got: Rect | undefined, want: Rect, digits = 3) => {
  expect(got).toBeDefined();
  for (const k of ['x', 'y', 'w', 'h'] as const) expect(got![k], k).toBeCloseTo(want[k], digits);
};

describe('caption and site line sizes', () => {
  it.each([
    // W, compact, size, band with both texts, band with one, site line
    [960, false, 20, 52, 34, 26],
    [540, true, 16.875, 43.875, 28.6875, 21.9375],
    [300, false, 11, 28.6, 18.7, 14.3],
    [3000, false, 27, 70.2, 45.9, 35.1],
    [2000, true, 40, 104, 68, 52],
  ])('at width %s (compact %s)', (W, compact, size, two, one, site) => {
    expect(captionSize(W, compact)).toBeCloseTo(size, 9);
    expect(captionHeight(W, compact, both)).toBeCloseTo(two, 9);
    expect(captionHeight(W, compact, { title: 'Waltz', site: '' })).toBeCloseTo(one, 9);
    expect(captionHeight(W, compact, { title: '', site: 'x' })).toBeCloseTo(one, 9);
    expect(siteLineHeight(W, compact)).toBeCloseTo(site, 9);
  });

  it('is no band without a caption or with two empty texts', () => {
    expect(captionHeight(960, false, undefined)).toBe(0);
    expect(captionHeight(960, false, { title: '', site: '' })).toBe(0);
  });
});

describe('stageLayoutOf', () => {
  it('screen 1280 × 720: the staff band, the free area, no lanes room needed, the instrument', () => {
    const L = stageLayoutOf(1280, 720, input());
    expect(L.bottom).toBe(0);
    expect(L.staffH).toBe(210);
    expect(L.full).toEqual({ x: 16, y: 16, w: 1248, h: 478 });
    expect(L.area).toEqual(L.full);
    close(L.inst, { x: 427.661, y: 16, w: 424.677, h: 478 });
    expect(instrumentGeometry(button.rightHand, button.leftHand, L.area!, 'front')!.unit).toBeCloseTo(19.044, 3);
  });

  it('landscape video 960 × 540 with title, site and the staff', () => {
    const L = stageLayoutOf(960, 540, input({ caption: both, link: true }));
    expect(L.bottom).toBe(26);
    expect(L.staffH).toBe(162);
    expect(L.full).toEqual({ x: 16, y: 68, w: 928, h: 268 });
  });

  it('portrait video 540 × 960 in the compact form: no lanes room, the instrument fills the width', () => {
    const L = stageLayoutOf(540, 960, input({ caption: both, link: true, compact: true }));
    expect(L.bottom).toBeCloseTo(21.9375, 9);
    expect(L.staffH).toBe(210);
    close(L.full, { x: 16, y: 59.875, w: 508, h: 652.1875 }, 9);
    expect(L.area).toEqual(L.full);
    expect(L.inst!.x).toBeCloseTo(16, 9);
    expect(L.inst!.w).toBeCloseTo(508, 9);
  });

  it.each([
    // The instrument touches the sides of a tall free area: the lanes take their room.
    [700, 1400, { x: 126, y: 16, w: 448, h: 1158 }],
    // Narrower than 600: the area stays the free area.
    [600, 1000, { x: 16, y: 16, w: 568, h: 758 }],
  ])('screen %s × %s', (W, H, area) => {
    expect(stageLayoutOf(W, H, input()).area).toEqual(area);
  });

  it('takes no lanes room with the lanes off', () => {
    expect(stageLayoutOf(700, 1400, input({ lanes: false })).area).toEqual({ x: 16, y: 16, w: 668, h: 1158 });
  });

  it.each([
    [120, 400, 1],
    [144, 400, 1.2],
    [180, 400, 1.5],
    [180, 400, 2],
    [420, 1000, 2],
    [210, 1000, 1],
  ])('a staff band of %s at H = %s when the piece needs %s times the least room', (band, H, d) => {
    // d = (above + 8 + gap + below) / 19
    const room = { above: 4 + 19 * (d - 1), gap: 4, below: 3 };
    expect(stageLayoutOf(1280, H, input({ room })).staffH).toBeCloseTo(band, 9);
  });

  it('gives the whole height to the instrument with the staff off', () => {
    expect(stageLayoutOf(1280, 720, input({ staff: false })).full.h).toBe(688);
  });

  it.each([
    [60, 400],
    [400, 120],
    [0, 0],
    [Number.NaN, 500],
  ])('a frame %s × %s too small for the instrument has no area and no instrument', (W, H) => {
    const L = stageLayoutOf(W, H, input());
    expect(L.area).toBeUndefined();
    expect(L.inst).toBeUndefined();
  });

  it('spans the bass case to the treble case in the player view, the same rectangle', () => {
    for (const instrument of [button, pianoAccordion()]) {
      const front = stageLayoutOf(1280, 720, input({ instrument }));
      const player = stageLayoutOf(1280, 720, input({ instrument, view: 'player' }));
      close(player.inst, front.inst!, 9);
    }
  });
});

describe('zoom', () => {
  const inst: Rect = { x: 100, y: 50, w: 800, h: 400 };

  it.each<[string, number, { x: number; y: number; w: number }, Rect]>([
    ['centred', 2, { x: 0.5, y: 0.5, w: 0.4 }, { x: 340, y: 170, w: 320, h: 160 }],
    // w = 1 on an instrument wider than the aspect allows: limited to inst.h × aspect.
    ['the widest', 1, { x: 0.5, y: 0.5, w: 1 }, { x: 300, y: 50, w: 400, h: 400 }],
    // x = 0: moved right until the frame lies inside the instrument.
    ['at the left edge', 2, { x: 0, y: 0.5, w: 0.5 }, { x: 100, y: 150, w: 400, h: 200 }],
    ['at the bottom corner', 2, { x: 1, y: 1, w: 0.25 }, { x: 700, y: 350, w: 200, h: 100 }],
  ])('zoomFrame %s', (_name, aspect, z, want) => {
    close(zoomFrame(aspect, inst, z), want, 9);
  });

  it('zoomTarget scales the instrument so the zoom frame exactly fills the area', () => {
    const area: Rect = { x: 16, y: 16, w: 1248, h: 478 };
    const z = { x: 0.3, y: 0.6, w: 0.25 };
    const f = zoomFrame(area.w / area.h, inst, z);
    const t = zoomTarget(area, inst, z);
    const s = area.w / f.w;
    // Drawing in t scales the normal drawing in `area` by s about its corner: a point p of
    // the area's drawing lands at t.x + (p.x − area.x) × s.
    expect(t.w).toBeCloseTo(area.w * s, 9);
    expect(t.x + (f.x - area.x) * s).toBeCloseTo(area.x, 9);
    expect(t.y + (f.y - area.y) * s).toBeCloseTo(area.y, 9);
    expect(t.x + (f.x + f.w - area.x) * s).toBeCloseTo(area.x + area.w, 9);
    expect(t.y + (f.y + f.h - area.y) * s).toBeCloseTo(area.y + area.h, 9);
  });

  it.each<[string, { x: number; y: number; w: number }, number, { x: number; y: number; w: number }]>([
    ['keeps an area that fits', { x: 0.5, y: 0.5, w: 0.4 }, 2, { x: 0.5, y: 0.5, w: 0.4 }],
    ['widens one narrower than 0.12', { x: 0.5, y: 0.5, w: 0.05 }, 2, { x: 0.5, y: 0.5, w: 0.12 }],
    // The frame's height may not pass the instrument's: w ≤ inst.h × aspect / inst.w.
    ['narrows one taller than the instrument', { x: 0.5, y: 0.5, w: 0.9 }, 1, { x: 0.5, y: 0.5, w: 0.5 }],
    ['pulls the centre inside', { x: 0, y: 1, w: 0.4 }, 2, { x: 0.2, y: 0.8, w: 0.4 }],
    [
      'takes the default for a width that is not a number',
      { x: 0.1, y: 0.1, w: Number.NaN },
      2,
      { x: 0.5, y: 0.5, w: 0.4 },
    ],
    ['takes the default for an infinite centre', { x: Infinity, y: 0.5, w: 0.3 }, 2, { x: 0.5, y: 0.5, w: 0.4 }],
    ['widens a width of 0 or less', { x: 0.5, y: 0.5, w: -1 }, 2, { x: 0.5, y: 0.5, w: 0.12 }],
  ])('clampZoomArea %s', (_name, a, aspect, want) => {
    const got = clampZoomArea(a, inst, aspect);
    for (const k of ['x', 'y', 'w'] as const) expect(got[k], k).toBeCloseTo(want[k], 9);
  });
});
