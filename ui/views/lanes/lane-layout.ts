// Where the lanes of notes ahead lie and where a press's bar falls in its lane. Each
// hand's lane runs from the outer edge of its board to the edge of the stage, on the
// instrument geometry of the area the instrument is fitted into, so the bars line up
// with the buttons. Pure arithmetic, apart from the drawing in lanes.ts.
import type { HandLetter, Instrument } from '../../model/types';
import type { PieceSeconds } from '../../model/units';
import { boardGeometry, handFlip, instrumentGeometry, type BoardGeometry, type View } from '../instrument';
import type { Rect } from '../theme';

/** A lane shorter than this is left out. */
export const minLaneLength = 24;
/** The shortest bar, however short its press. */
export const minBarLength = 3;

export interface Lane {
  hand: HandLetter;
  /** The hand's board fitted as drawn, for the buttons' heights. */
  board: BoardGeometry;
  /** The hand's case, whose height the lane's background spans. */
  caseRect: Rect;
  /** The board's outer edge, where a press reaches when it starts. */
  start: number;
  /** The stage edge the lane runs to. */
  end: number;
  /** −1 leftwards, +1 rightwards. */
  direction: -1 | 1;
  length: number;
  /** Height of a bar. */
  thickness: number;
  /** Size of the labels on the bars. */
  fontSize: number;
}

/** The lanes of both hands, right first; a hand whose lane would be too short has none. */
export function laneLayout(instrument: Instrument, area: Rect, full: Rect, view: View): Lane[] {
  const g = instrumentGeometry(instrument.rightHand, instrument.leftHand, area, view);
  if (g === null) return [];
  const mid = area.x + area.w / 2;
  const lanes: Lane[] = [];
  for (const [hand, record, boardRect, caseRect] of [
    ['R', instrument.rightHand, g.right, g.trebleCase],
    ['L', instrument.leftHand, g.left, g.bassCase],
  ] as const) {
    const board = boardGeometry(record, boardRect, handFlip(hand, view));
    if (board === null) continue;
    const leftwards = caseRect.x + caseRect.w / 2 < mid;
    const start = leftwards ? board.board.x : board.board.x + board.board.w;
    const end = leftwards ? full.x : full.x + full.w;
    const length = Math.abs(end - start);
    if (!(length >= minLaneLength)) continue;
    const thickness = Math.max(4, 0.62 * board.unit);
    lanes.push({
      hand,
      board,
      caseRect,
      start,
      end,
      direction: leftwards ? -1 : 1,
      length,
      thickness,
      fontSize: Math.max(9, Math.min(13, 0.72 * thickness)),
    });
  }
  return lanes;
}

/** A bar's place along its lane: from x, `length` pixels long. */
/** Where a lane draws: its length, over the whole free height that its bars may reach. */
export function laneRegion(lane: Lane, full: Rect): Rect {
  return { x: Math.min(lane.start, lane.end), y: full.y, w: lane.length, h: full.h };
}

export interface BarSpan {
  x: number;
  length: number;
}

/**
 * The bar of a press from `start` to `end` (seconds) seen at `position`, with `window`
 * seconds shown over the lane's length. Its near end is at the press's start, its far end
 * at its end or the lane's end; it is one pixel shorter than its time span, so consecutive
 * presses of one button stay apart, and never shorter than 3 pixels.
 */
export function barSpan(
  lane: Lane,
  window: PieceSeconds,
  start: PieceSeconds,
  end: PieceSeconds,
  position: PieceSeconds,
): BarSpan {
  const k = lane.length / window;
  const near = lane.start + lane.direction * Math.max(0, start - position) * k;
  const far = lane.start + lane.direction * Math.min(window, end - position) * k;
  return { x: Math.min(near, far), length: Math.max(minBarLength, Math.abs(far - near) - 1) };
}

/** Index of the first press that starts at or after `time`; the number of presses when none does. */
export function firstPressFrom(presses: ReadonlyArray<{ start: PieceSeconds }>, time: PieceSeconds): number {
  let low = 0;
  let high = presses.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (presses[mid]!.start < time) low = mid + 1;
    else high = mid;
  }
  return low;
}
