// Where the parts of the drawn instrument lie. Buttons and keys are placed in layout
// units (one unit between neighbouring buttons) and the whole instrument is scaled
// uniformly into the rectangle it is given; the renderer, the lanes and the stage all
// take their positions from here, which is why the lanes line up with the buttons.
// Everything here is pure.
import type { Button, Hand, HandLetter } from '../../model/types';
import type { Rect } from '../theme';

/** "front": as the audience sees the player; "player": the whole instrument turned through 180°. */
export type View = 'front' | 'player';

/** Margin between the outermost button cells and the board's edge, on every side. */
export const boardMargin = 0.7;
/** Width of a piano keyboard's key area: the white-key length. */
export const pianoBoardWidth = 5;
/** Case edge beyond its board, left and right. */
export const caseMargin = 0.5;
export const bellowsWidth = 6.5;
/** Case height beyond the taller board, above and below. */
export const heightPad = 0.6;
/** The bellows is this much shorter than the cases at top and at bottom. */
export const bellowsInset = 0.35;
/** Pitch classes of the black keys, which dark buttons share. */
export const blackPitchClasses: readonly number[] = [1, 3, 6, 8, 10];

/** Whether a hand's layout is mirrored across (x) or along (y) its board. */
export interface Flip {
  x: boolean;
  y: boolean;
}

export interface Bounds {
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
}

export interface Size {
  w: number;
  h: number;
}

export interface Point {
  cx: number;
  cy: number;
}

/** One hand's board fitted into a rectangle. */
export interface BoardGeometry {
  /** Pixels per layout unit. */
  unit: number;
  /** Pixel width of the key area: the board less its margins. */
  width: number;
  /** Top-left corner of the key area. */
  left: number;
  top: number;
  board: Rect;
  /** The centre of a button in pixels. */
  project(button: Button): Point;
}

export interface InstrumentGeometry {
  unit: number;
  right: Rect;
  left: Rect;
  trebleCase: Rect;
  bellows: Rect;
  bassCase: Rect;
}

/** A piano key's rectangle and the x of its free end. */
export interface KeyRect extends Rect {
  front: number;
}

export function isPianoHand(hand: Hand): boolean {
  return hand.kind === 'piano';
}

/**
 * The extremes of the buttons' layout coordinates; none for a hand without buttons or with
 * a coordinate that is not a finite number, which has no layout to draw.
 */
export function buttonBounds(buttons: readonly Button[]): Bounds | null {
  // A list from a file may be anything; a check on its own keeps the type of what follows.
  const isList: boolean = Array.isArray(buttons);
  if (!isList || buttons.length === 0) return null;
  const bounds: Bounds = { minX: Infinity, maxX: -Infinity, minY: Infinity, maxY: -Infinity };
  for (const { x, y } of buttons) {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
    bounds.minX = Math.min(bounds.minX, x);
    bounds.maxX = Math.max(bounds.maxX, x);
    bounds.minY = Math.min(bounds.minY, y);
    bounds.maxY = Math.max(bounds.maxY, y);
  }
  return bounds;
}

/** The board's size in units; none when the hand has no layout. */
export function boardSize(hand: Hand): Size | null {
  const b = buttonBounds(hand.buttons);
  if (b === null) return null;
  const keyWidth = isPianoHand(hand) ? pianoBoardWidth : b.maxX - b.minX + 1;
  return { w: keyWidth + 2 * boardMargin, h: b.maxY - b.minY + 1 + 2 * boardMargin };
}

/** Every view but "front" is the player's. */
function isFront(view: View): boolean {
  return view === 'front';
}

export function handFlip(hand: HandLetter, view: View): Flip {
  if (isFront(view)) return { x: hand === 'R', y: false };
  return { x: hand === 'L', y: true };
}

/** A rectangle whose four numbers are all finite. */
function isFiniteRect(rect: Rect): boolean {
  return Number.isFinite(rect.x) && Number.isFinite(rect.y) && Number.isFinite(rect.w) && Number.isFinite(rect.h);
}

export function boardGeometry(hand: Hand, rect: Rect, flip: Flip): BoardGeometry | null {
  const bounds = buttonBounds(hand.buttons);
  const size = boardSize(hand);
  if (bounds === null || size === null || !isFiniteRect(rect)) return null;
  const unit = Math.min(rect.w / size.w, rect.h / size.h);
  if (!(unit > 0)) return null;
  const board: Rect = {
    x: rect.x + (rect.w - size.w * unit) / 2,
    y: rect.y + (rect.h - size.h * unit) / 2,
    w: size.w * unit,
    h: size.h * unit,
  };
  const left = board.x + boardMargin * unit;
  const top = board.y + boardMargin * unit;
  const { minX, maxX, minY, maxY } = bounds;
  return {
    unit,
    width: (size.w - 2 * boardMargin) * unit,
    left,
    top,
    board,
    project(button) {
      const u = flip.x ? maxX - button.x : button.x - minX;
      const v = flip.y ? maxY - button.y : button.y - minY;
      return { cx: left + (u + 0.5) * unit, cy: top + (v + 0.5) * unit };
    },
  };
}

/** The point reflection of `rect` through the centre of `about`. */
export function mirrorRect(rect: Rect, about: Rect): Rect {
  return {
    x: 2 * about.x + about.w - rect.x - rect.w,
    y: 2 * about.y + about.h - rect.y - rect.h,
    w: rect.w,
    h: rect.h,
  };
}

/**
 * Boards, cases and bellows fitted into `target`: treble case, bellows and bass case from
 * left to right in "front", each part's rectangle turned about the target's centre in "player".
 * None when a hand has no layout or the target has no area or is not made of finite numbers.
 */
export function instrumentGeometry(
  rightHand: Hand,
  leftHand: Hand,
  target: Rect,
  view: View,
): InstrumentGeometry | null {
  const R = boardSize(rightHand);
  const L = boardSize(leftHand);
  if (R === null || L === null || !isFiniteRect(target)) return null;
  const H = Math.max(R.h, L.h) + 2 * heightPad;
  const W = caseMargin + R.w + caseMargin + bellowsWidth + caseMargin + L.w + caseMargin;
  const unit = Math.min(target.w / W, target.h / H);
  if (!(unit > 0)) return null;
  const x0 = target.x + (target.w - W * unit) / 2;
  const y0 = target.y + (target.h - H * unit) / 2;
  const f = H * unit;

  const trebleCase: Rect = { x: x0, y: y0, w: (R.w + 2 * caseMargin) * unit, h: f };
  const right: Rect = { x: x0 + caseMargin * unit, y: y0 + (f - R.h * unit) / 2, w: R.w * unit, h: R.h * unit };
  const bellows: Rect = {
    x: trebleCase.x + trebleCase.w,
    y: y0 + bellowsInset * unit,
    w: bellowsWidth * unit,
    h: f - 2 * bellowsInset * unit,
  };
  const bassCase: Rect = { x: bellows.x + bellows.w, y: y0, w: (L.w + 2 * caseMargin) * unit, h: f };
  const left: Rect = { x: bassCase.x + caseMargin * unit, y: y0 + (f - L.h * unit) / 2, w: L.w * unit, h: L.h * unit };

  const front: InstrumentGeometry = { unit, right, left, trebleCase, bellows, bassCase };
  if (isFront(view)) return front;
  const turn = (rect: Rect): Rect => mirrorRect(rect, target);
  return {
    unit,
    right: turn(right),
    left: turn(left),
    trebleCase: turn(trebleCase),
    bellows: turn(bellows),
    bassCase: turn(bassCase),
  };
}

/** Black keys are this fraction of a white key's length and of the unit's height. */
const blackKeyFraction = 0.62;

/**
 * A piano key's rectangle on its board, centred on `cy`: flush with the back of the key area,
 * which faces the bellows, and white keys tiling the area without gaps.
 */
export function keyRect(g: BoardGeometry, key: Button, cy: number, flip: Flip): KeyRect {
  const black = key.shape === 'black';
  const w = black ? blackKeyFraction * g.width : g.width;
  const h = black ? blackKeyFraction * g.unit : g.unit;
  const x = flip.x ? g.left + g.width - w : g.left;
  return { x, y: cy - h / 2, w, h, front: flip.x ? x : x + w };
}

/** The overlap of two rectangles; none when they only touch or do not meet. */
export function intersectRect(a: Rect, b: Rect): Rect | null {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const w = Math.min(a.x + a.w, b.x + b.w) - x;
  const h = Math.min(a.y + a.h, b.y + b.h) - y;
  return w > 0 && h > 0 ? { x, y, w, h } : null;
}
