// Engraving a list of timed notes for the grand staff: onsets on a thirty-second grid,
// cleaned lengths, notes and rests cut into written values bar by bar with ties,
// spelling and accidentals, beams, stems, and the marks placed beside them.
import type { BellowsMark, Dynamic, EventId, Hint, KeySignature, Score, ScoreLabel, Slur } from '../../model/documents';
import { TempoMap } from '../../model/tempo';
import type { HandLetter } from '../../model/types';
import { barAt, barIndexAt, barSpans } from './notation-bars';
import { hands, middleLineStep } from './notation-model';
import type {
  BarSpan,
  GraceGroup,
  Notation,
  NotationEvent,
  NotationHint,
  NotationSegment,
  NotationSlur,
  NoteHead,
  RegisterMark,
} from './notation-model';
import { eachPiece } from './note-values';
import { estimateKey, keyAlterations, keyAt, spellInKey, spellWithAlter } from './spelling';
import type { Spelling } from './spelling';

/** One press as the staff writes it. */
export interface InputNote {
  id: EventId;
  hand: HandLetter;
  tick: number;
  dur: number;
  /** The written pitches. */
  pitches: readonly number[];
  finger: number | null;
  alter?: number;
  articulations?: readonly string[];
}

export interface NotationExtras {
  slurs?: readonly Slur[];
  dynamics?: readonly Dynamic[];
  bellows?: readonly BellowsMark[];
  labels?: readonly ScoreLabel[];
  hints?: readonly Hint[];
  registers?: readonly RegisterMark[];
}

export type NotationScore = Pick<Score, 'ppq' | 'tempo' | 'timeSignatures' | 'keySignatures'>;

/**
 * More written pieces than one hand of any piece needs. A note lasting for hours is
 * cut off here instead of being written as millions of tied whole notes.
 */
export const MAX_SEGMENTS = 250_000;

/** What spelling reads of a notation being built. */
interface SpellingContext {
  fifths: number;
  keys: readonly KeySignature[];
  bars: readonly BarSpan[];
  events: readonly NotationEvent[];
}

/**
 * Notes struck together on one grid tick, with every event merged in. Its pitches and
 * events are ranges of its hand's `Strikes`, as only a hand's last onset ever grows.
 */
interface Onset {
  start: number;
  end: number;
  /** Range of `Strikes.pitches` and `Strikes.pitchEvents`. */
  pitchFrom: number;
  pitchTo: number;
  /** Range of `Strikes.events`. */
  eventFrom: number;
  eventTo: number;
}

/** A hand's onsets and, one after the other, what each of them holds. */
interface Strikes {
  onsets: Onset[];
  /** Each onset's pitches (no pitch twice) and the event that struck each first. */
  pitches: number[];
  pitchEvents: number[];
  /** Each onset's events. */
  events: number[];
}

const byTick = <T extends { tick: number }>(list: readonly T[]): T[] => [...list].sort((a, b) => a.tick - b.tick);

export function buildNotation(notes: readonly InputNote[], score: NotationScore, extras: NotationExtras): Notation {
  const ppq = score.ppq;
  const grid = ppq / 8;
  const snap = (tick: number): number => Math.floor(tick / grid + 0.5) * grid;

  const events: NotationEvent[] = [];
  const graces: Record<HandLetter, GraceGroup[]> = { R: [], L: [] };
  const strikes: Record<HandLetter, Strikes> = {
    R: { onsets: [], pitches: [], pitchEvents: [], events: [] },
    L: { onsets: [], pitches: [], pitchEvents: [], events: [] },
  };
  let rawEnd = 0;

  const sorted = inTickOrder(notes) ? notes : [...notes].sort((a, b) => a.tick - b.tick);
  // Indexed loops here and below: the engine may run this once-per-piece code before it
  // optimises it, and an iterator then costs a record for every step.
  for (let n = 0; n < sorted.length; n++) {
    const note = sorted[n]!;
    const event = events.length;
    events.push(notationEvent(note));
    rawEnd = Math.max(rawEnd, note.tick + note.dur);
    const start = snap(note.tick);
    if (note.dur < ppq / 12) {
      const handGraces = graces[note.hand];
      let group = handGraces[handGraces.length - 1];
      if (group?.tick !== start) {
        group = { hand: note.hand, tick: start, heads: [] };
        handGraces.push(group);
      }
      for (let p = 0; p < note.pitches.length; p++) group.heads.push(unspelledHead(note.pitches[p]!, event, false));
      continue;
    }
    const end = Math.max(start + grid, snap(note.tick + note.dur));
    const hand = strikes[note.hand];
    let onset = hand.onsets[hand.onsets.length - 1];
    if (onset?.start === start) {
      onset.end = Math.max(onset.end, end);
    } else {
      onset = {
        start,
        end,
        pitchFrom: hand.pitches.length,
        pitchTo: hand.pitches.length,
        eventFrom: hand.events.length,
        eventTo: 0,
      };
      hand.onsets.push(onset);
    }
    hand.events.push(event);
    onset.eventTo = hand.events.length;
    for (let p = 0; p < note.pitches.length; p++) {
      const pitch = note.pitches[p]!;
      if (!holds(hand.pitches, onset.pitchFrom, pitch)) {
        hand.pitches.push(pitch);
        hand.pitchEvents.push(event);
      }
    }
    onset.pitchTo = hand.pitches.length;
  }

  const keys: readonly KeySignature[] =
    score.keySignatures !== undefined && score.keySignatures.length > 0
      ? score.keySignatures
      : [{ tick: 0, fifths: estimateKey(sorted) }];
  const fifths = keys[0]!.fifths;

  // The bars reach past every cleaned end, which rounding can move beyond the raw ones.
  let endTick = rawEnd;
  for (const hand of hands) {
    cleanLengths(strikes[hand].onsets, ppq);
    for (const onset of strikes[hand].onsets) endTick = Math.max(endTick, onset.end);
  }
  const bars = barSpans(score.timeSignatures, ppq, endTick);

  const context: SpellingContext = { fifths, keys, bars, events };
  const segments: Record<HandLetter, NotationSegment[]> = { R: [], L: [] };
  for (const hand of hands) segments[hand] = handSegments(hand, strikes[hand], context, ppq);

  for (const hand of hands) {
    spellGraces(context, graces[hand]);
    beamHand(segments[hand], bars, ppq);
    setStems(hand, segments[hand]);
  }

  let maxLen = 1;
  for (const hand of hands) for (const s of segments[hand]) maxLen = Math.max(maxLen, s.len);

  const slurs = placeSlurs(extras.slurs ?? [], segments, events);
  let maxSlurTicks = 0;
  for (const slur of slurs) maxSlurTicks = Math.max(maxSlurTicks, slur.to - slur.from);

  const dynamics = byTick(extras.dynamics ?? []);
  let maxHairpinTicks = 0;
  for (const d of dynamics) if (d.end !== undefined) maxHairpinTicks = Math.max(maxHairpinTicks, d.end - d.tick);

  const hints = byTick(extras.hints ?? []).map((hint): NotationHint => {
    const spelled = spellWithAlter(hint.pitch, keyAt(keys, fifths, hint.tick), hint.alter);
    return { hand: hint.hand, tick: hint.tick, step: spelled.step, alter: spelled.alteration };
  });

  return {
    ppq,
    tempo: new TempoMap(ppq, score.tempo),
    fifths,
    keys,
    bars,
    events,
    segments,
    graces,
    slurs,
    dynamics,
    bellows: byTick(extras.bellows ?? []),
    labels: byTick(extras.labels ?? []),
    hints,
    registers: byTick(extras.registers ?? []),
    maxLen,
    maxSlurTicks,
    maxHairpinTicks,
  };
}

/** Whether `list` from `from` on holds `value` (strictly equal, so never NaN). */
function holds(list: readonly number[], from: number, value: number): boolean {
  for (let i = from; i < list.length; i++) if (list[i] === value) return true;
  return false;
}

/** Whether a stable sort by tick would leave the list as it is. */
function inTickOrder(list: readonly { tick: number }[]): boolean {
  for (let i = 1; i < list.length; i++)
    if (!((list[i - 1] as { tick: number }).tick <= (list[i] as { tick: number }).tick)) return false;
  return true;
}

function notationEvent(note: InputNote): NotationEvent {
  const event: NotationEvent = {
    hand: note.hand,
    tick: note.tick,
    end: note.tick + note.dur,
    finger: note.finger,
    id: note.id,
  };
  if (note.alter !== undefined && note.pitches.length === 1) event.alter = note.alter;
  if (note.articulations !== undefined) event.articulations = note.articulations;
  return event;
}

function unspelledHead(pitch: number, event: number, tieToNext: boolean): NoteHead {
  return { step: 0, pitch, alter: 0, event, tieToNext };
}

/**
 * Each onset against the next one of its hand: overlaps are cut and short rests
 * closed; any other length is rounded to sixteenths (eighth notes and longer) or
 * thirty-seconds.
 */
function cleanLengths(onsets: Onset[], ppq: number): void {
  onsets.forEach((onset, i) => {
    const next = onsets[i + 1];
    if (next !== undefined) {
      const gap = next.start - onset.end;
      const nearlyHeld = onset.end >= onset.start + 0.75 * (next.start - onset.start) && gap <= ppq / 2;
      if (gap < ppq / 4 || nearlyHeld) {
        onset.end = next.start;
        return;
      }
    }
    const length = onset.end - onset.start;
    const quantum = length >= ppq / 2 ? ppq / 4 : ppq / 8;
    onset.end = onset.start + Math.max(quantum, Math.round(length / quantum) * quantum);
  });
}

/** One hand's notes and the rests between them; a hand without notes has neither. */
function handSegments(hand: HandLetter, strikes: Strikes, context: SpellingContext, ppq: number): NotationSegment[] {
  const { bars, events } = context;
  const onsets = strikes.onsets;
  const out: NotationSegment[] = [];
  if (onsets.length === 0) return out;
  const speller = new SegmentSpeller(context, strikes);

  // The onset being written (none for a rest) and where its pieces begin in `out`, read
  // by `write` for each written piece.
  let writing: Onset | undefined;
  let first = 0;
  const write = (tick: number, len: number, value: number, dots: number): void => {
    let heads: NoteHead[];
    if (writing === undefined) {
      speller.rest(tick);
      heads = [];
    } else if (out.length > first) heads = speller.tiedOn(tick, writing, out[out.length - 1]!);
    else heads = speller.heads(tick, writing, out[out.length - 1]);
    out.push({ hand, tick, len, value, dots, rest: writing === undefined, wholeBar: false, heads, stemUp: true });
  };

  /** Writes from..to bar by bar; every step must advance, so the walk always ends. */
  const fill = (from: number, to: number, onset: Onset | undefined): void => {
    first = out.length;
    writing = onset;
    for (let at = from; at < to && out.length < MAX_SEGMENTS;) {
      const bar = barAt(bars, at);
      const stop = Math.min(to, bar.end);
      if (!(stop > at)) break;
      if (onset === undefined && at === bar.tick && stop === bar.end) {
        speller.rest(at);
        out.push({
          hand,
          tick: at,
          len: bar.end - bar.tick,
          value: 4,
          dots: 0,
          rest: true,
          wholeBar: true,
          heads: [],
          stemUp: true,
        });
      } else {
        eachPiece(at, stop, bar.tick, bar.end, ppq, onset === undefined, write);
      }
      at = stop;
    }
    if (onset === undefined || out.length === first) return;
    const last = out[out.length - 1]!;
    // The last piece ties on to nothing; heads it shares with the piece before get copies.
    if (out.length - first >= 2 && out[out.length - 2]!.heads === last.heads) last.heads = last.heads.map(untied);
    else for (const head of last.heads) head.tieToNext = false;
    // Each articulation once, in the order first met.
    let articulations: string[] | undefined;
    for (let i = onset.eventFrom; i < onset.eventTo; i++) {
      const marks = events[strikes.events[i]!]?.articulations;
      if (marks === undefined) continue;
      for (let m = 0; m < marks.length; m++) {
        const mark = marks[m]!;
        if (articulations === undefined) articulations = [mark];
        else if (!articulations.includes(mark)) articulations.push(mark);
      }
    }
    if (articulations !== undefined) out[first]!.articulations = articulations;
  };

  let cursor = bars[0]!.tick;
  onsets.forEach((onset, i) => {
    if (onset.start > cursor) fill(cursor, onset.start, undefined);
    const next = onsets[i + 1];
    const stop = next === undefined ? onset.end : Math.min(onset.end, next.start);
    fill(onset.start, stop, onset);
    cursor = stop;
  });
  // The bar that holds the last written tick is closed with rest.
  let last = barIndexAt(bars, cursor);
  if (bars[last]!.tick >= cursor && last > 0) last--;
  const lastBar = bars[last]!;
  if (cursor < lastBar.end) fill(cursor, lastBar.end, undefined);
  return out;
}

/**
 * Letters and accidentals of one hand's segments, spelled as they are written, in order.
 * An accidental shows where the spelled alteration differs from what the bar has shown on
 * that step (or the key gives the letter), except on a note tied in from the previous
 * segment. Each head is made whole at once, its accidental included, and the pieces of a
 * long tied note share one list where they can: the staff of a long piece holds hundreds
 * of thousands of heads.
 */
class SegmentSpeller {
  private readonly alterationsOf = new Map<number, number[]>();
  private readonly spelling: Spelling = { letter: 0, alteration: 0, step: 0 };
  /** The alteration shown last on each step of the current bar. */
  private readonly memory = new Map<number, number>();
  private barIndex = -1;
  private key = 0;
  private alterations: readonly number[] = [];
  /** The list `heads` made last, the key it was spelled in and whether it shows an accidental. */
  private spelled: NoteHead[] = [];
  private spelledKey = 0;
  private spelledAccidental = false;

  constructor(
    private readonly context: SpellingContext,
    private readonly strikes: Strikes,
  ) {}

  /** A rest at `tick` shows nothing but may begin a bar. */
  rest(tick: number): void {
    this.enterBar(tick);
  }

  /** The heads of a segment at `tick` holding an onset's pitches, after `previous`, lowest step first. */
  heads(tick: number, onset: Onset, previous: NotationSegment | undefined): NoteHead[] {
    this.enterBar(tick);
    const { memory, spelling, alterations, key } = this;
    const events = this.context.events;
    const { pitches, pitchEvents } = this.strikes;
    let accidental = false;
    // Made to size: the staff of a long piece keeps tens of thousands of these lists.
    const heads = new Array<NoteHead>(onset.pitchTo - onset.pitchFrom);
    for (let i = onset.pitchFrom; i < onset.pitchTo; i++) {
      const pitch = pitches[i]!;
      const event = pitchEvents[i]!;
      const spelled = spellWithAlter(pitch, key, events[event]?.alter, spelling);
      const shown = memory.get(spelled.step) ?? alterations[spelled.letter]!;
      memory.set(spelled.step, spelled.alteration);
      if (spelled.alteration !== shown && !tiedIn(previous, pitch)) {
        accidental = true;
        heads[i - onset.pitchFrom] = {
          step: spelled.step,
          pitch,
          alter: spelled.alteration,
          event,
          tieToNext: true,
          accidental: spelled.alteration,
        };
      } else {
        heads[i - onset.pitchFrom] = { step: spelled.step, pitch, alter: spelled.alteration, event, tieToNext: true };
      }
    }
    sortBySteps(heads);
    this.spelled = heads;
    this.spelledKey = key;
    this.spelledAccidental = accidental;
    return heads;
  }

  /**
   * The heads of the piece after `previous` of the same onset. A head tied in shows no
   * accidental, so when `previous` shows none either and the key is the one it was
   * spelled in, spelling again gives equal heads: its list serves, and the bar's memory
   * learns them as spelling would have.
   */
  tiedOn(tick: number, onset: Onset, previous: NotationSegment): NoteHead[] {
    this.enterBar(tick);
    if (previous.heads !== this.spelled || this.key !== this.spelledKey || this.spelledAccidental)
      return this.heads(tick, onset, previous);
    for (const head of this.spelled) this.memory.set(head.step, head.alter);
    return this.spelled;
  }

  private enterBar(tick: number): void {
    const { bars, keys, fifths } = this.context;
    const index = barIndexAt(bars, tick);
    if (index === this.barIndex) return;
    this.memory.clear();
    this.barIndex = index;
    this.key = keyAt(keys, fifths, bars[index]!.tick);
    let alterations = this.alterationsOf.get(this.key);
    if (alterations === undefined) {
      alterations = keyAlterations(this.key);
      this.alterationsOf.set(this.key, alterations);
    }
    this.alterations = alterations;
  }
}

const untied = (head: NoteHead): NoteHead => ({
  step: head.step,
  pitch: head.pitch,
  alter: head.alter,
  event: head.event,
  tieToNext: false,
});

/** Whether the previous segment ties a head of this pitch into the next. */
function tiedIn(previous: NotationSegment | undefined, pitch: number): boolean {
  if (previous === undefined) return false;
  for (const head of previous.heads) {
    if (head.tieToNext && (head.pitch === pitch || (Number.isNaN(head.pitch) && Number.isNaN(pitch)))) return true;
  }
  return false;
}

/** Grace notes are spelled against the key alone and leave the bar's memory untouched. */
function spellGraces(context: SpellingContext, groups: readonly GraceGroup[]): void {
  const spelling: Spelling = { letter: 0, alteration: 0, step: 0 };
  for (const group of groups) {
    const key = keyAt(context.keys, context.fifths, group.tick);
    const alterations = keyAlterations(key);
    for (const head of group.heads) {
      const spelled = spellInKey(head.pitch, key, spelling);
      if (spelled.alteration !== alterations[spelled.letter]) head.accidental = spelled.alteration;
      else if ('accidental' in head) delete head.accidental;
      head.step = spelled.step;
      head.alter = spelled.alteration;
    }
    sortBySteps(group.heads);
  }
}

/**
 * Heads from the lowest step up, stably, left as they are when in order (most chords
 * are). An insertion sort in place: a chord holds a few heads, and the engine's own sort
 * makes a work list for every call. A step that is no number orders against nothing, so
 * such a list goes to the engine's sort.
 */
function sortBySteps(heads: NoteHead[]): void {
  let ordered = true;
  let numbers = true;
  for (let i = 0; i < heads.length; i++) {
    const step = heads[i]!.step;
    if (Number.isNaN(step)) numbers = false;
    if (i > 0 && heads[i - 1]!.step > step) ordered = false;
  }
  if (ordered) return;
  if (!numbers) {
    heads.sort((a, b) => a.step - b.step);
    return;
  }
  for (let i = 1; i < heads.length; i++) {
    const head = heads[i]!;
    let j = i;
    while (j > 0 && heads[j - 1]!.step > head.step) {
      heads[j] = heads[j - 1]!;
      j--;
    }
    heads[j] = head;
  }
}

/**
 * Eighths and shorter are beamed within one beat group of one bar: a dotted quarter
 * in compound metres (3/8, 6/8, 9/8, 12/8), else one beat. Rests break groups.
 */
function beamHand(segments: readonly NotationSegment[], bars: readonly BarSpan[], ppq: number): void {
  let number = 0;
  // One list serves every group in turn.
  const open: NotationSegment[] = [];
  let openBar = -1;
  let openGroup = -1;
  const close = (): void => {
    if (open.length >= 2) {
      number++;
      for (let m = 0; m < open.length; m++) open[m]!.beam = number;
    }
    open.length = 0;
  };
  for (let s = 0; s < segments.length; s++) {
    const segment = segments[s]!;
    const index = barIndexAt(bars, segment.tick);
    const bar = bars[index]!;
    const groupLength = bar.den === 8 && bar.num % 3 === 0 ? 1.5 * ppq : (4 * ppq) / bar.den;
    // A hair of tolerance keeps fractional group lengths from flooring a tick into the group before.
    const group = Math.floor((segment.tick - bar.tick) / groupLength + 1e-9);
    const beamable = !segment.rest && segment.value < 1;
    if (!beamable || (open.length > 0 && (openBar !== index || openGroup !== group))) close();
    if (beamable) {
      open.push(segment);
      openBar = index;
      openGroup = group;
    }
  }
  close();
}

/** Up when the middle of the notes (over a whole beam group) lies below the middle line. */
function setStems(hand: HandLetter, segments: readonly NotationSegment[]): void {
  const middle = middleLineStep[hand];
  for (let i = 0; i < segments.length;) {
    const first = segments[i]!;
    let j = i + 1;
    if (first.beam !== undefined) while (segments[j]?.beam === first.beam) j++;
    let low = Infinity;
    let high = -Infinity;
    for (let k = i; k < j; k++) {
      for (const head of segments[k]!.heads) {
        low = Math.min(low, head.step);
        high = Math.max(high, head.step);
      }
    }
    if (low <= high) {
      const up = (low + high) / 2 < middle;
      for (let k = i; k < j; k++) segments[k]!.stemUp = up;
    }
    i = j;
  }
}

/**
 * Slurs between the first segments holding the two events (right hand first); kept
 * only within one hand and running forward. Each end sits on the outer head on the
 * slur's side, which is opposite the first segment's stem.
 */
function placeSlurs(
  slurs: readonly Slur[],
  segments: Readonly<Record<HandLetter, readonly NotationSegment[]>>,
  events: readonly NotationEvent[],
): NotationSlur[] {
  if (slurs.length === 0) return [];
  const firstSegment = new Map<EventId, NotationSegment>();
  for (const hand of hands) {
    for (const segment of segments[hand]) {
      for (const head of segment.heads) {
        const id = events[head.event]!.id;
        if (!firstSegment.has(id)) firstSegment.set(id, segment);
      }
    }
  }
  const outerStep = (segment: NotationSegment, above: boolean): number => {
    const heads = segment.heads;
    return (above ? heads[heads.length - 1] : heads[0])?.step ?? 0;
  };
  const placed: NotationSlur[] = [];
  for (const slur of slurs) {
    const from = firstSegment.get(slur.from);
    const to = firstSegment.get(slur.to);
    if (from === undefined || to === undefined || from.hand !== to.hand || !(to.tick > from.tick)) continue;
    const above = !from.stemUp;
    placed.push({
      hand: from.hand,
      from: from.tick,
      to: to.tick,
      fromStep: outerStep(from, above),
      toStep: outerStep(to, above),
      above,
    });
  }
  return placed.sort((a, b) => a.from - b.from);
}
