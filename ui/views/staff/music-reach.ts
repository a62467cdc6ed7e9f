// How far each thing drawn on the grand staff reaches from the tick it stands at, so that a
// picture of a stretch of the music visits only what may show in it, and so that the stretch
// whose look follows the playing position can be told (./staff-live). Lengths are in staff
// spaces; a space is a fixed number of ticks (a quarter note is 7.5 spaces), so reaches in
// ticks depend on the notation alone and are worked out once per notation.
import type { HandLetter } from '../../model/types';
import { accidentalRoom } from './mark-geometry';
import { hands } from './notation-model';
import type { Notation } from './notation-model';
import { quarterSpaces } from './staff-frame';

/** Reaches in staff spaces, each with a margin for smoothing. */
export const reach = {
  /** Ledger lines stick out this far past a segment's leftmost head. */
  ledger: 0.7,
  /** Right of a segment's tick: its heads, dots and flags (a tie ends at the segment's end). */
  tail: 5,
  /** A grace group stands left of its tick, accidentals included; its slash ends just short of it. */
  graceLeft: 4,
  graceRight: 1,
  /** A hint note stands left of the heads at its tick. */
  hintLeft: 2.7,
  hintRight: 1,
  /** Bellows signs are small marks about their tick. */
  bellows: 1.5,
  /** A register circle is centred 2.2 spaces right of its tick. */
  registerLeft: 0.5,
  registerRight: 4,
  /** Slurs and hairpins reach past their ends by their smoothing. */
  span: 0.5,
  /** A dynamic's text starts 0.8 spaces left of its tick; a label is centred 0.6 right of it. */
  dynamicLead: 1.5,
  labelShift: 0.6,
  /** Marks set as text (labels, dynamics) are visited this far either side: they are few. */
  text: 64,
} as const;

/** Ticks in one staff space. */
export function ticksPerSpace(notation: Pick<Notation, 'ppq'>): number {
  return notation.ppq / quarterSpaces;
}

/** What the notation's drawing needs to know of reaches, in ticks. */
export interface MusicIndex {
  /** Per hand and segment: the tick at which the segment's heads, accidentals and ledger lines begin. */
  segmentLeft: Readonly<Record<HandLetter, Float64Array>>;
  /** The same, least over each segment and all after it (so ascending). */
  leftFrom: Readonly<Record<HandLetter, Float64Array>>;
  /** The farthest any segment reaches left of its tick, in spaces. */
  heads: number;
  /**
   * Per hand and segment: the tick its drawing reaches right to beyond its heads, dots and
   * flags: its end when a tie leaves it or it is a whole-bar rest, else its own tick.
   */
  segmentRight: Readonly<Record<HandLetter, Float64Array>>;
  /** Per event: where its heads begin (NaN when it has none), the last tick a head of it stands at, and where its ties end. */
  eventLeft: Float64Array;
  lastHead: Float64Array;
  lastTie: Float64Array;
  /** The longest event in ticks. */
  longest: number;
  /**
   * Every tick at which something drawn changes its look (a segment, slur or dynamic ends, an
   * event starts or ends, a grace note, hint or label fades), ascending: between two of them,
   * and at each, the whole music looks the same.
   */
  changes: Float64Array;
  /** Ends of the slurs and of the hairpins, ascending; ticks of the dynamics without an end. */
  slurEnds: Float64Array;
  hairpinEnds: Float64Array;
  pointDynamics: Float64Array;
}

const indexes = new WeakMap<Notation, MusicIndex>();

const ascending = (values: number[]): Float64Array => Float64Array.from(values).sort();

export function musicIndex(notation: Notation): MusicIndex {
  let index = indexes.get(notation);
  if (index !== undefined) return index;
  const perSpace = ticksPerSpace(notation);
  const count = notation.events.length;
  const eventLeft = new Float64Array(count).fill(NaN);
  const lastHead = new Float64Array(count).fill(NaN);
  const lastTie = new Float64Array(count).fill(NaN);
  const mark = (event: number, left: number, tick: number, tie: number): void => {
    if (!(event >= 0 && event < count)) return;
    if (!(eventLeft[event]! <= left)) eventLeft[event] = left;
    if (!(lastHead[event]! >= tick)) lastHead[event] = tick;
    if (!(lastTie[event]! >= tie)) lastTie[event] = tie;
  };
  let heads = 0;
  const segmentLeft = { R: new Float64Array(0), L: new Float64Array(0) };
  const segmentRight = { R: new Float64Array(0), L: new Float64Array(0) };
  const leftFrom = { R: new Float64Array(0), L: new Float64Array(0) };
  for (const hand of hands) {
    const segments = notation.segments[hand];
    const lefts = new Float64Array(segments.length);
    const rights = new Float64Array(segments.length);
    segments.forEach((segment, i) => {
      const spaces = -accidentalRoom(segment) + reach.ledger;
      heads = Math.max(heads, spaces);
      lefts[i] = segment.tick - spaces * perSpace;
      const end = segment.tick + segment.len;
      rights[i] = segment.wholeBar || segment.heads.some((h) => h.tieToNext) ? end : segment.tick;
      for (const head of segment.heads) mark(head.event, lefts[i], segment.tick, head.tieToNext ? end : segment.tick);
    });
    const least = new Float64Array(segments.length);
    for (let i = segments.length - 1, low = Infinity; i >= 0; i--) least[i] = low = Math.min(low, lefts[i]!);
    segmentLeft[hand] = lefts;
    segmentRight[hand] = rights;
    leftFrom[hand] = least;
    for (const group of notation.graces[hand]) {
      for (const head of group.heads) mark(head.event, group.tick - reach.graceLeft * perSpace, group.tick, group.tick);
    }
  }
  let longest = 0;
  for (const event of notation.events) longest = Math.max(longest, event.end - event.tick);
  const { ppq } = notation;
  const changes = [
    ...hands.flatMap((hand) => notation.segments[hand].map((s) => s.tick + s.len)),
    ...notation.events.flatMap((e) => [e.tick, e.end]),
    ...hands.flatMap((hand) => notation.graces[hand].map((g) => g.tick + ppq)),
    ...notation.hints.map((h) => h.tick + ppq),
    ...notation.labels.map((l) => l.tick + ppq),
    ...notation.slurs.map((s) => s.to),
    ...notation.dynamics.map((d) => d.end ?? d.tick),
  ];
  index = {
    segmentLeft,
    leftFrom,
    heads,
    eventLeft,
    segmentRight,
    lastHead,
    lastTie,
    longest,
    changes: ascending(changes),
    slurEnds: ascending(notation.slurs.map((s) => s.to)),
    hairpinEnds: ascending(notation.dynamics.flatMap((d) => (d.end === undefined ? [] : [d.end]))),
    pointDynamics: ascending(notation.dynamics.flatMap((d) => (d.end === undefined ? [d.tick] : []))),
  };
  indexes.set(notation, index);
  return index;
}

/**
 * Where `value` would go in an ascending array: before any equal values, or after them when
 * `after` (so the number of values below, or at or below, it).
 */
export function insertionIndex(values: Float64Array, value: number, after: boolean): number {
  let low = 0;
  let high = values.length;
  while (low < high) {
    const mid = (low + high) >>> 1;
    if (values[mid]! < value || (after && values[mid] === value)) low = mid + 1;
    else high = mid;
  }
  return low;
}
