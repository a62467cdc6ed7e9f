// Where the grand staff's music looks as the position makes it. Away from the playhead the
// music has one of two looks that never change: ahead of the playing nothing is faded or
// lit, behind it everything is faded and nothing lit. Only near the playhead do notes,
// beams, slurs and marks differ from both (a lit head, a beam not yet faded over faded
// stems, a slur still open). `liveSpan` finds the stretch of the music that holds all of
// that, so right of it a picture of the music drawn before any playing can be copied;
// `changedSpans` finds where the look changed between two positions, so a kept picture is
// mended there only.
// Pure arithmetic over the notation, so every rule can be tested with numbers.
import { lastAtOrBefore } from '../../model/tempo';
import type { HandLetter } from '../../model/types';
import { insertionIndex, musicIndex, reach } from './music-reach';
import { hands } from './notation-model';
import type { Notation, NotationSegment } from './notation-model';
import type { StaffFrame } from './staff-frame';
import { firstAtOrAfter, tickRange, xOfTick } from './staff-frame';

/** Widths of the texts among the marks, in the frame's pixels. */
export interface TextReach {
  /** Half the widest label. */
  labelHalf: number;
  /** The widest dynamic. */
  dynamic: number;
}

/** The first of a hand's segments (which follow one another, so their ends ascend) that ends after `tick`. */
function firstEndingAfter(segments: readonly NotationSegment[], tick: number): number {
  let low = 0;
  let high = segments.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    const s = segments[mid]!;
    if (s.tick + s.len <= tick) low = mid + 1;
    else high = mid;
  }
  return low;
}

/** The last value of an ascending array at or before `value`; none when every one is later. */
function lastUpTo(values: Float64Array, value: number): number | undefined {
  const next = insertionIndex(values, value, true);
  return next > 0 ? values[next - 1] : undefined;
}

/**
 * The stretch [from, to] of the frame outside which the music shows one of its two fixed
 * looks at the frame's tick: left of `from` everything drawn is faded and unlit as it will
 * stay, right of `to` nothing drawn is faded or lit yet. `from` > `to` when no place needs
 * the position (then any line between them parts the two looks).
 */
export function liveSpan(
  notation: Notation,
  frame: StaffFrame,
  hidden: Readonly<Record<HandLetter, boolean>>,
  text: TextReach,
): { from: number; to: number } {
  const index = musicIndex(notation);
  const t = frame.tick;
  const space = frame.space;
  const ppq = notation.ppq;
  const x = (tick: number): number => xOfTick(frame, tick);
  let from = Infinity;
  let to = -Infinity;
  /** Something drawn from `left` does not look as it will once played. */
  const unplayed = (left: number): void => {
    from = Math.min(from, left);
  };
  /** Something drawn up to `right` no longer looks as before it was played. */
  const played = (right: number): void => {
    to = Math.max(to, right);
  };

  for (const hand of hands) {
    if (hidden[hand]) continue;
    // A segment fades when it ends and a beam when its group's last segment does.
    const segments = notation.segments[hand];
    const sounding = firstEndingAfter(segments, t);
    if (sounding > 0)
      played(
        Math.max(x(segments[sounding - 1]!.tick) + reach.tail * space, x(index.segmentRight[hand][sounding - 1]!)),
      );
    if (sounding < segments.length) {
      let first = sounding;
      const beam = segments[first]!.beam;
      while (beam !== undefined && first > 0 && segments[first - 1]!.beam === beam) first--;
      unplayed(x(index.leftFrom[hand][first]!));
    }
    // Grace notes fade a quarter note after their tick.
    const graces = notation.graces[hand];
    const waiting = firstAtOrAfter(graces, t - ppq, (g) => g.tick);
    if (waiting < graces.length) unplayed(x(graces[waiting]!.tick) - reach.graceLeft * space);
    if (waiting > 0) played(x(graces[waiting - 1]!.tick) + reach.graceRight * space);
  }

  // Heads (and their ties) are lit while their event sounds, wherever they stand.
  const { events } = notation;
  for (let i = lastAtOrBefore(events, t, (e) => e.tick); i >= 0 && events[i]!.tick >= t - index.longest; i--) {
    const event = events[i]!;
    if (hidden[event.hand] || !(t < event.end) || Number.isNaN(index.eventLeft[i]!)) continue;
    unplayed(x(index.eventLeft[i]!));
    played(Math.max(x(index.lastHead[i]!) + reach.tail * space, x(index.lastTie[i]!)));
  }

  // Hints and labels fade a quarter note after their tick.
  const { hints, labels } = notation;
  const hint = firstAtOrAfter(hints, t - ppq, (h) => h.tick);
  if (hint < hints.length) unplayed(x(hints[hint]!.tick) - (index.heads + reach.hintLeft) * space);
  if (hint > 0) played(x(hints[hint - 1]!.tick) + reach.hintRight * space);
  const label = firstAtOrAfter(labels, t - ppq, (l) => l.tick);
  if (label < labels.length)
    unplayed(x(labels[label]!.tick) + reach.labelShift * space - text.labelHalf - reach.span * space);
  if (label > 0) played(x(labels[label - 1]!.tick) + reach.labelShift * space + text.labelHalf + reach.span * space);

  // Slurs and dynamics fade when they end.
  const { slurs, dynamics } = notation;
  for (let i = firstAtOrAfter(slurs, t - notation.maxSlurTicks, (s) => s.from); i < slurs.length; i++) {
    const slur = slurs[i]!;
    if (slur.to > t && !hidden[slur.hand]) {
      unplayed(x(slur.from) - reach.span * space);
      break;
    }
  }
  const slurEnd = lastUpTo(index.slurEnds, t);
  if (slurEnd !== undefined) played(x(slurEnd) + reach.span * space);
  for (let i = firstAtOrAfter(dynamics, t - notation.maxHairpinTicks, (d) => d.tick); i < dynamics.length; i++) {
    const mark = dynamics[i]!;
    if ((mark.end ?? mark.tick) > t) {
      unplayed(x(mark.tick) - reach.dynamicLead * space);
      break;
    }
  }
  const hairpinEnd = lastUpTo(index.hairpinEnds, t);
  if (hairpinEnd !== undefined) played(x(hairpinEnd) + reach.span * space);
  const point = lastUpTo(index.pointDynamics, t);
  if (point !== undefined) played(x(point) + text.dynamic + reach.span * space);

  return { from, to };
}

/** A stretch [from, to] of the frame's x. */
export interface Span {
  from: number;
  to: number;
}

/**
 * The stretches of the frame where the music may look different at ticks `a` and `b`:
 * around everything whose look changes at a tick between the two, both included (a head
 * lit or put out, a segment or its beam faded, a grace note, hint or label faded, a slur
 * or dynamic ended). Everywhere else the two pictures are the same. Unordered, and they
 * may overlap; none when the two ticks are one.
 */
export function changedSpans(
  notation: Notation,
  frame: StaffFrame,
  hidden: Readonly<Record<HandLetter, boolean>>,
  text: TextReach,
  a: number,
  b: number,
): Span[] {
  if (a === b) return [];
  const index = musicIndex(notation);
  const low = Math.min(a, b);
  const high = Math.max(a, b);
  const changes = (tick: number): boolean => low <= tick && tick <= high;
  const space = frame.space;
  const ppq = notation.ppq;
  const x = (tick: number): number => xOfTick(frame, tick);
  const spans: Span[] = [];
  const add = (from: number, to: number): void => void spans.push({ from, to });

  for (const hand of hands) {
    if (hidden[hand]) continue;
    // A segment fades when it ends; its beam, over the whole group, when the group's last does.
    const segments = notation.segments[hand];
    const lefts = index.leftFrom[hand];
    const rights = index.segmentRight[hand];
    const right = (i: number): number => Math.max(x(segments[i]!.tick) + reach.tail * space, x(rights[i]!));
    for (let i = firstAtOrAfter(segments, low, (s) => s.tick + s.len); i < segments.length; i++) {
      const segment = segments[i]!;
      if (!changes(segment.tick + segment.len)) break;
      let first = i;
      const beam = segment.beam;
      const closesBeam = beam !== undefined && segments[i + 1]?.beam !== beam;
      if (closesBeam) while (first > 0 && segments[first - 1]!.beam === beam) first--;
      let to = -Infinity;
      for (let j = first; j <= i; j++) to = Math.max(to, right(j));
      add(x(lefts[first]!), to);
    }
    const graces = notation.graces[hand];
    const [graceFrom, graceTo] = tickRange(graces, low - ppq, high - ppq);
    for (let i = graceFrom; i < graceTo; i++) {
      const tick = graces[i]!.tick;
      add(x(tick) - reach.graceLeft * space, x(tick) + reach.graceRight * space);
    }
  }

  // Heads (and their ties) light when their event starts and go out when it ends.
  const { events } = notation;
  for (let i = firstAtOrAfter(events, low - index.longest, (e) => e.tick); i < events.length; i++) {
    const event = events[i]!;
    if (event.tick > high) break;
    if (hidden[event.hand] || Number.isNaN(index.eventLeft[i]!)) continue;
    if (!changes(event.tick) && !changes(event.end)) continue;
    add(x(index.eventLeft[i]!), Math.max(x(index.lastHead[i]!) + reach.tail * space, x(index.lastTie[i]!)));
  }

  const { hints, labels, slurs, dynamics } = notation;
  const [hintFrom, hintTo] = tickRange(hints, low - ppq, high - ppq);
  for (let i = hintFrom; i < hintTo; i++) {
    const tick = hints[i]!.tick;
    add(x(tick) - (index.heads + reach.hintLeft) * space, x(tick) + reach.hintRight * space);
  }
  const [labelFrom, labelTo] = tickRange(labels, low - ppq, high - ppq);
  for (let i = labelFrom; i < labelTo; i++) {
    const centre = x(labels[i]!.tick) + reach.labelShift * space;
    add(centre - text.labelHalf - reach.span * space, centre + text.labelHalf + reach.span * space);
  }
  for (let i = firstAtOrAfter(slurs, low - notation.maxSlurTicks, (s) => s.from); i < slurs.length; i++) {
    const slur = slurs[i]!;
    if (slur.from > high) break;
    if (changes(slur.to)) add(x(slur.from) - reach.span * space, x(slur.to) + reach.span * space);
  }
  for (let i = firstAtOrAfter(dynamics, low - notation.maxHairpinTicks, (d) => d.tick); i < dynamics.length; i++) {
    const mark = dynamics[i]!;
    if (mark.tick > high) break;
    if (!changes(mark.end ?? mark.tick)) continue;
    const to = mark.end === undefined ? x(mark.tick) + text.dynamic : x(mark.end);
    add(x(mark.tick) - reach.dynamicLead * space, to + reach.span * space);
  }
  return spans;
}
