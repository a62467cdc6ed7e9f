// The music of the grand staff: the notes of both hands and the marks over them, all that
// scrolls and fades with the playing position but the bar lines (the renderer's, like the
// header and the playhead). Only what reaches between the view's left and right tick is
// visited; the caller clips.
import type { HandLetter } from '../../model/types';
import { drawMarks } from './mark-drawing';
import { hands } from './notation-model';
import type { NotationSegment } from './notation-model';
import { drawGrace, drawNoteGroup } from './note-drawing';
import { insertionIndex, musicIndex, reach, ticksPerSpace } from './music-reach';
import { firstAtOrAfter, tickRange } from './staff-frame';
import type { StaffView } from './staff-view';

const bySegmentTick = (s: NotationSegment): number => s.tick;

/** The first of a hand's segments (which follow one another, so their ends ascend) that ends at or after `tick`. */
function firstEndingFrom(segments: readonly NotationSegment[], tick: number): number {
  return firstAtOrAfter(segments, tick, (s) => s.tick + s.len);
}

/**
 * Indices [from, to) of a hand's segments that may show between the view's left and right
 * tick: from the first whose tie, heads or tail reach the left edge to the last whose heads
 * and accidentals reach back to the right edge, widened to whole beam groups so that a beam
 * entering or leaving keeps its slope and stubs.
 */
export function segmentRange(
  view: Pick<StaffView, 'notation' | 'leftTick' | 'rightTick'>,
  hand: HandLetter,
): [from: number, to: number] {
  const { notation } = view;
  const segments = notation.segments[hand];
  const perSpace = ticksPerSpace(notation);
  let from = Math.min(
    firstEndingFrom(segments, view.leftTick),
    firstAtOrAfter(segments, view.leftTick - reach.tail * perSpace, bySegmentTick),
  );
  let to = insertionIndex(musicIndex(notation).leftFrom[hand], view.rightTick, true);
  while (
    from > 0 &&
    from < segments.length &&
    segments[from]!.beam !== undefined &&
    segments[from - 1]!.beam === segments[from]!.beam
  )
    from--;
  while (
    to > 0 &&
    to < segments.length &&
    segments[to - 1]!.beam !== undefined &&
    segments[to]!.beam === segments[to - 1]!.beam
  )
    to++;
  return [from, Math.max(from, to)];
}

/** A hand's grace notes, then its segments a beam group at a time. */
function drawHand(view: StaffView, hand: HandLetter): void {
  const { notation } = view;
  const perSpace = ticksPerSpace(notation);
  const graces = notation.graces[hand];
  const [graceFrom, graceTo] = tickRange(
    graces,
    view.leftTick - reach.graceRight * perSpace,
    view.rightTick + reach.graceLeft * perSpace,
  );
  for (let i = graceFrom; i < graceTo; i++) drawGrace(view, graces[i]!);

  const segments = notation.segments[hand];
  const [from, to] = segmentRange(view, hand);
  for (let i = from; i < to;) {
    const beam = segments[i]!.beam;
    let end = i + 1;
    if (beam !== undefined) while (end < to && segments[end]!.beam === beam) end++;
    drawNoteGroup(view, segments.slice(i, end));
    i = end;
  }
}

/** Both hands (but the hidden ones), then the marks. */
export function drawMusic(view: StaffView): void {
  const { context } = view;
  context.textAlign = 'left';
  context.textBaseline = 'alphabetic';
  context.font = view.musicFont;
  for (const hand of hands) if (!view.hidden[hand]) drawHand(view, hand);
  drawMarks(view);
}
