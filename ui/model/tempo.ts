// Ticks to seconds and to bars and beats. Pure arithmetic on a score's lists; the
// lists are taken in stored order and searched by bisection, never re-sorted except
// the tempo points when a map is built.
import type { TempoPoint, TimeSignature } from './documents';
import type { PieceSeconds, Ticks } from './units';

/** One point of a time-stamped control curve (the bellows expression) in seconds. */
export interface CurvePoint {
  time: PieceSeconds;
  value: number;
  /** "linear" ramps from the previous point to this one; anything else jumps here. */
  shape: string;
}

export interface TempoSegment {
  tick: Ticks;
  sec: PieceSeconds;
  secPerTick: PieceSeconds;
}

/** Bar and beat of a position, both counted from 1. */
export interface BarBeat {
  bar: number;
  beat: number;
}

/**
 * Index of the last element of an ascending list whose key is at or before `value`
 * (the last of equal keys), or −1 when there is none.
 */
export function lastAtOrBefore<T>(list: readonly T[], value: number, key: (item: T) => number): number {
  let low = 0;
  let high = list.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = Math.floor((low + high) / 2);
    if (key(list[mid] as T) <= value) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}

const defaultTempo: readonly TempoPoint[] = [{ tick: 0, bpm: 120 }];

/** Tick to seconds of piece time (at 100 % tempo) and back, across tempo changes. */
export class TempoMap {
  readonly ppq: Ticks;
  readonly segments: readonly TempoSegment[];

  constructor(ppq: Ticks, tempo: readonly TempoPoint[]) {
    this.ppq = ppq;
    // Array sort is stable: points on the same tick keep their score order, the later governing.
    const points = tempo.length > 0 ? [...tempo].sort((a, b) => a.tick - b.tick) : defaultTempo;
    const segments: TempoSegment[] = [];
    for (const p of points) {
      const prev = segments[segments.length - 1];
      const sec = prev === undefined ? 0 : prev.sec + (p.tick - prev.tick) * prev.secPerTick;
      segments.push({ tick: p.tick, sec, secPerTick: 60 / (p.bpm * ppq) });
    }
    this.segments = segments;
  }

  tickToSeconds(tick: Ticks): PieceSeconds {
    const s = this.segmentAt(lastAtOrBefore(this.segments, tick, bySegmentTick));
    return s.sec + (tick - s.tick) * s.secPerTick;
  }

  secondsToTick(seconds: PieceSeconds): Ticks {
    const s = this.segmentAt(lastAtOrBefore(this.segments, seconds, bySegmentSec));
    return s.tick + (seconds - s.sec) / s.secPerTick;
  }

  /** The segment at an index, the first one standing in for positions before it. */
  private segmentAt(index: number): TempoSegment {
    return (this.segments[index] ?? this.segments[0])!;
  }
}

const bySegmentTick = (s: TempoSegment): number => s.tick;
const bySegmentSec = (s: TempoSegment): number => s.sec;

const defaultSignatures: readonly TimeSignature[] = [{ tick: 0, num: 4, den: 4 }];

function signaturesOrDefault(signatures: readonly TimeSignature[]): readonly TimeSignature[] {
  return signatures.length > 0 ? signatures : defaultSignatures;
}

function beatLength(sig: TimeSignature, ppq: Ticks): Ticks {
  return (ppq * 4) / sig.den;
}

function barLength(sig: TimeSignature, ppq: Ticks): Ticks {
  return beatLength(sig, ppq) * sig.num;
}

/**
 * How far below a bar, beat or signature start a tick may lie and still count as there, in
 * quarter notes. A start turned into seconds and back lands a few rounding errors short of
 * its tick (a bar start 33.33… s in would read as the bar before); a billionth of a quarter
 * note is far beyond those errors and far below a tick.
 */
const START_TOLERANCE = 1e-9;

/**
 * The tick at which a position is judged against starts and ends: `START_TOLERANCE` above
 * it, so that what starts at a position turned into seconds and back has started there and
 * what ends there has ended.
 */
export function reachedTick(tick: Ticks, ppq: Ticks): Ticks {
  return tick + START_TOLERANCE * ppq;
}

/**
 * Bar and beat of a tick. Bars are counted afresh from each signature's tick; an
 * incomplete last bar before a change still counts as one bar.
 */
export function barBeatAt(tick: Ticks, ppq: Ticks, signatures: readonly TimeSignature[]): BarBeat {
  const list = signaturesOrDefault(signatures);
  const at = reachedTick(tick, ppq);
  let bar = 1;
  for (let i = 0; i < list.length; i++) {
    const sig = list[i]!;
    const next = list[i + 1]?.tick ?? Infinity;
    const length = barLength(sig, ppq);
    if (at < next) {
      const offset = at - sig.tick;
      // `%` truncates, so before the signature the remainder keeps the offset's sign.
      return {
        bar: bar + Math.floor(offset / length),
        beat: Math.floor((offset % length) / beatLength(sig, ppq)) + 1,
      };
    }
    bar += Math.ceil((next - sig.tick) / length);
  }
  return { bar, beat: 1 };
}

/** Tick where a bar starts; bars below 1 start at the first signature. */
export function barStartTick(bar: number, ppq: Ticks, signatures: readonly TimeSignature[]): Ticks {
  const list = signaturesOrDefault(signatures);
  let first = 1;
  for (let i = 0; i < list.length; i++) {
    const sig = list[i]!;
    const next = list[i + 1]?.tick ?? Infinity;
    const length = barLength(sig, ppq);
    const count = Math.ceil((next - sig.tick) / length);
    if (bar < first + count) return sig.tick + Math.max(0, bar - first) * length;
    first += count;
  }
  return 0;
}

/** Value of a curve at a time; before the first point the first value holds. */
export function curveValue(points: readonly CurvePoint[], time: PieceSeconds, fallback = 1): number {
  const i = lastAtOrBefore(points, time, (p) => p.time);
  if (i === -1) return points[0]?.value ?? fallback;
  const here = points[i]!;
  const next = points[i + 1];
  if (next !== undefined && next.shape === 'linear') {
    return here.value + ((next.value - here.value) * (time - here.time)) / (next.time - here.time);
  }
  return here.value;
}
