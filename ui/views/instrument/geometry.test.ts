import { describe, expect, it } from 'vitest';
import { builtInInstruments } from '../../model/builtins';
import type { Button, Hand } from '../../model/types';
import {
  boardGeometry,
  boardSize,
  buttonBounds,
  handFlip,
  instrumentGeometry,
  intersectRect,
  keyRect,
  mirrorRect,
} from './geometry';
import type { Rect } from '../theme';

const bGriff = builtInInstruments['button-accordion-b']();
const piano = builtInInstruments['piano-accordion']();
const stage: Rect = { x: 0, y: 0, w: 1000, h: 600 };

function expectRect(got: Rect, want: Rect, digits = 3): void {
  expect(got.x).toBeCloseTo(want.x, digits);
  expect(got.y).toBeCloseTo(want.y, digits);
  expect(got.w).toBeCloseTo(want.w, digits);
  expect(got.h).toBeCloseTo(want.h, digits);
}

const hand = (buttons: Array<Partial<Button>>, kind: Hand['kind'] = 'chromatic'): Hand => ({
  kind,
  fingers: [1, 2, 3, 4, 5],
  buttons: buttons.map((b, i) => ({ id: `R-r1-c${i}`, row: 1, col: i, x: 0, y: i, shape: 'round', ...b })),
  modes: [],
});

describe('board sizes', () => {
  it('are 6.4 × 23.9 and 7.4 × 23.9 units on the B-griff accordion, 6.4 × 25.4 on the piano keyboard', () => {
    expect(boardSize(bGriff.rightHand)!.w).toBeCloseTo(6.4, 9);
    expect(boardSize(bGriff.rightHand)!.h).toBeCloseTo(23.9, 9);
    expect(boardSize(bGriff.leftHand)!.w).toBeCloseTo(7.4, 9);
    expect(boardSize(bGriff.leftHand)!.h).toBeCloseTo(23.9, 9);
    expect(boardSize(piano.rightHand)!.w).toBeCloseTo(6.4, 9);
    expect(boardSize(piano.rightHand)!.h).toBeCloseTo(25.4, 9);
  });

  it('is 2.4 units wide for a one-column hand', () => {
    expect(boardSize(hand([{ y: 0 }, { y: 1 }, { y: 2 }]))).toEqual({ w: 2.4, h: 4.4 });
  });

  it('does not exist for a hand without buttons or with a coordinate that is not a number', () => {
    expect(buttonBounds([])).toBeNull();
    expect(boardSize(hand([]))).toBeNull();
    for (const bad of [Number.NaN, Infinity, '3' as unknown as number, null as unknown as number, undefined]) {
      const h = hand([{ y: 0 }, { x: bad! }]);
      expect(boardSize(h)).toBeNull();
      expect(boardGeometry(h, stage, { x: false, y: false })).toBeNull();
      expect(instrumentGeometry(h, bGriff.leftHand, stage, 'front')).toBeNull();
      expect(instrumentGeometry(bGriff.rightHand, h, stage, 'player')).toBeNull();
    }
  });
});

describe('instrumentGeometry', () => {
  it('places the B-griff accordion in {0, 0, 1000, 600} seen from the front', () => {
    const g = instrumentGeometry(bGriff.rightHand, bGriff.leftHand, stage, 'front')!;
    expect(g.unit).toBeCloseTo(23.904, 3);
    expectRect(g.trebleCase, { x: 233.466, y: 0, w: 176.892, h: 600 });
    expectRect(g.bellows, { x: 410.359, y: 8.367, w: 155.378, h: 583.267 });
    expect(g.bassCase.x).toBeCloseTo(565.737, 3);
    expect(g.bassCase.x + g.bassCase.w).toBeCloseTo(766.534, 3);
    expect(g.bassCase.y).toBe(0);
    expect(g.bassCase.h).toBeCloseTo(600, 9);
    // Each board is centred in its case and has the board's proportions.
    expect(g.right.x - g.trebleCase.x).toBeCloseTo(0.5 * g.unit, 9);
    expect(g.right.w / g.right.h).toBeCloseTo(6.4 / 23.9, 9);
    expect(g.left.y + g.left.h / 2).toBeCloseTo(300, 9);
  });

  it('turns every part about the target centre in the player view, keeping the unit', () => {
    const front = instrumentGeometry(bGriff.rightHand, bGriff.leftHand, stage, 'front')!;
    const player = instrumentGeometry(bGriff.rightHand, bGriff.leftHand, stage, 'player')!;
    expect(player.unit).toBe(front.unit);
    expect(player.bassCase.x).toBeCloseTo(233.466, 3);
    expect(player.trebleCase.x).toBeCloseTo(589.641, 2);
    for (const part of ['right', 'left', 'trebleCase', 'bellows', 'bassCase'] as const) {
      expectRect(player[part], mirrorRect(front[part], stage), 9);
      // y values mirrored about 300.
      expect(player[part].y + player[part].h / 2 - 300).toBeCloseTo(300 - (front[part].y + front[part].h / 2), 9);
    }
  });

  it('is centred in an offset target and gives none for a target without area or with a number out of range', () => {
    const g = instrumentGeometry(piano.rightHand, piano.leftHand, { x: 50, y: 40, w: 2000, h: 300 }, 'front')!;
    const H = 25.4 + 1.2;
    expect(g.unit).toBeCloseTo(300 / H, 9);
    const width = g.bassCase.x + g.bassCase.w - g.trebleCase.x;
    expect(g.trebleCase.x - 50).toBeCloseTo(2050 - (g.bassCase.x + g.bassCase.w), 9);
    expect(width).toBeCloseTo((6.4 + 7.4 + 8.5) * g.unit, 9);
    for (const w of [0, -10, Number.NaN]) {
      expect(instrumentGeometry(piano.rightHand, piano.leftHand, { x: 0, y: 0, w, h: 300 }, 'front')).toBeNull();
    }
    for (const x of [Number.NaN, Infinity]) {
      expect(instrumentGeometry(piano.rightHand, piano.leftHand, { x, y: 0, w: 100, h: 300 }, 'front')).toBeNull();
      expect(boardGeometry(piano.rightHand, { x: 0, y: x, w: 100, h: 300 }, { x: false, y: false })).toBeNull();
    }
  });
});

describe('handFlip', () => {
  it.each([
    ['R', 'front', { x: true, y: false }],
    ['L', 'front', { x: false, y: false }],
    ['R', 'player', { x: false, y: true }],
    ['L', 'player', { x: true, y: true }],
  ] as const)('%s seen %s', (letter, view, flip) => {
    expect(handFlip(letter, view)).toEqual(flip);
  });
});

describe('boardGeometry', () => {
  it('fits a board into its instrument rectangle at the instrument unit, every button inside the key area', () => {
    const g = instrumentGeometry(bGriff.rightHand, bGriff.leftHand, stage, 'front')!;
    for (const [h, rect, letter] of [
      [bGriff.rightHand, g.right, 'R'],
      [bGriff.leftHand, g.left, 'L'],
    ] as const) {
      for (const view of ['front', 'player'] as const) {
        const b = boardGeometry(h, rect, handFlip(letter, view))!;
        expect(b.unit).toBeCloseTo(g.unit, 9);
        expectRect(b.board, rect, 9);
        const area = { x: b.left, y: b.top, w: b.width, h: b.board.h - 1.4 * b.unit };
        for (const button of h.buttons) {
          const { cx, cy } = b.project(button);
          expect(cx).toBeGreaterThan(area.x);
          expect(cx).toBeLessThan(area.x + area.w);
          expect(cy).toBeGreaterThan(area.y);
          expect(cy).toBeLessThan(area.y + area.h);
        }
      }
    }
  });

  it('maps the extreme buttons to the cells next to the margin, mirrored by the flip', () => {
    const h = hand([
      { x: 0, y: -1 },
      { x: 2, y: 3 },
    ]);
    const rect = { x: 0, y: 0, w: 4.4 * 10, h: 6.4 * 10 };
    const plain = boardGeometry(h, rect, { x: false, y: false })!;
    expect(plain.unit).toBe(10);
    expect(plain.project(h.buttons[0]!)).toEqual({ cx: 12, cy: 12 });
    expect(plain.project(h.buttons[1]!)).toEqual({ cx: 32, cy: 52 });
    const flipped = boardGeometry(h, rect, { x: true, y: true })!;
    expect(flipped.project(h.buttons[0]!)).toEqual({ cx: 32, cy: 52 });
  });

  it('centres a board in a rectangle of other proportions', () => {
    const b = boardGeometry(hand([{ y: 0 }]), { x: 0, y: 0, w: 100, h: 24 }, { x: false, y: false })!;
    expect(b.unit).toBe(10);
    expectRect(b.board, { x: 38, y: 0, w: 24, h: 24 });
  });
});

describe('keyRect', () => {
  const keys = piano.rightHand.buttons;

  it('has 24 white and 17 black keys on the built-in piano keyboard, over a key area 5 units wide', () => {
    expect(keys.filter((k) => k.shape === 'white')).toHaveLength(24);
    expect(keys.filter((k) => k.shape === 'black')).toHaveLength(17);
    const b = boardGeometry(piano.rightHand, { x: 0, y: 0, w: 64, h: 254 }, { x: false, y: false })!;
    expect(b.width).toBeCloseTo(50, 9);
  });

  it.each([
    [{ x: false, y: false }, 'left'],
    [{ x: true, y: false }, 'right'],
  ] as const)('with flip %o puts the backs at the %s edge of the key area', (flip, _edge) => {
    const b = boardGeometry(piano.rightHand, { x: 0, y: 0, w: 64, h: 254 }, flip)!;
    const white = keys.find((k) => k.shape === 'white')!;
    const black = keys.find((k) => k.shape === 'black')!;
    const w = keyRect(b, white, b.project(white).cy, flip);
    const k = keyRect(b, black, b.project(black).cy, flip);
    expectRect(w, { x: 7, y: 7, w: 50, h: 10 }, 9);
    // 3.1 units long and 0.62 high.
    expect(k.w).toBeCloseTo(31, 9);
    expect(k.h).toBeCloseTo(6.2, 9);
    expect(k.y + k.h / 2).toBeCloseTo(b.project(black).cy, 9);
    if (flip.x) {
      expect(k.x + k.w).toBeCloseTo(57, 9);
      expect(k.front).toBe(k.x);
    } else {
      expect(k.x).toBeCloseTo(7, 9);
      expect(k.front).toBe(k.x + k.w);
    }
  });

  it('tiles the key area with white keys without gaps', () => {
    const b = boardGeometry(piano.rightHand, { x: 0, y: 0, w: 64, h: 254 }, { x: false, y: true })!;
    const whites = keys
      .filter((k) => k.shape === 'white')
      .map((k) => keyRect(b, k, b.project(k).cy, { x: false, y: true }))
      .sort((a, c) => a.y - c.y);
    expect(whites[0]!.y).toBeCloseTo(b.top, 9);
    for (let i = 1; i < whites.length; i++) expect(whites[i]!.y).toBeCloseTo(whites[i - 1]!.y + whites[i - 1]!.h, 9);
  });
});

describe('intersectRect', () => {
  it.each([
    [
      { x: 0, y: 0, w: 10, h: 10 },
      { x: 5, y: 5, w: 10, h: 10 },
      { x: 5, y: 5, w: 5, h: 5 },
    ],
    [
      { x: 0, y: 0, w: 10, h: 10 },
      { x: 2, y: 3, w: 2, h: 2 },
      { x: 2, y: 3, w: 2, h: 2 },
    ],
    [{ x: 0, y: 0, w: 10, h: 10 }, { x: 10, y: 0, w: 10, h: 10 }, null],
    [{ x: 0, y: 0, w: 10, h: 10 }, { x: 0, y: 10, w: 10, h: 10 }, null],
    [{ x: 0, y: 0, w: 10, h: 10 }, { x: 20, y: 20, w: 1, h: 1 }, null],
  ])('%o and %o overlap in %o', (a, b, overlap) => {
    expect(intersectRect(a, b)).toEqual(overlap);
    expect(intersectRect(b, a)).toEqual(overlap);
  });
});
