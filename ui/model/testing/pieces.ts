// The pieces of the model's tests, tools and benchmarks: a small piece to change case
// by case, presses with their buttons' own pitches, a generated piece of any length
// that loads without findings, a piece of whole bars under any tempo and metre, and
// seeded random pieces on every built-in instrument.
import { builtInInstruments } from '../builtins';
import type { BuiltInId } from '../builtins';
import type { Manifest, Piece, Score, ScoreEvent, TempoPoint, TimeSignature } from '../documents';
import { buttonSound, registersOf } from '../instrument';
import { barStartTick, lastAtOrBefore } from '../tempo';
import type { Hand, HandLetter, Instrument, Mode } from '../types';
import type { Ticks } from '../units';

const PPQ = 960;

/**
 * A piece on the built-in B-griff button accordion (unless another instrument is given):
 * ppq 960, 120 bpm, 4/4, one expression point, the left hand in "ready", no events;
 * `score` replaces any of these.
 */
export function pieceOf(
  score: Partial<Score> = {},
  options: { lengthTicks?: Ticks; instrument?: Instrument } = {},
): Piece {
  const manifest: Manifest = { format: 'velp', formatVersion: 1 };
  if (options.lengthTicks !== undefined) manifest.lengthTicks = options.lengthTicks;
  return {
    manifest,
    instrument: options.instrument ?? builtInInstruments['button-accordion-b'](),
    score: {
      ppq: PPQ,
      tempo: [{ tick: 0, bpm: 120 }],
      timeSignatures: [{ tick: 0, num: 4, den: 4 }],
      expression: [{ tick: 0, value: 0.8, shape: 'step' }],
      leftMode: [{ tick: 0, mode: 'ready' }],
      events: [],
      ...score,
    },
  };
}

let nextId = 1;

export interface PressOptions extends Partial<ScoreEvent> {
  /** The mode whose sound gives the pitches: by default "main" on the right hand, "ready" on the left. */
  mode?: string;
  /** Whose buttons sound the pitches; the built-in B-griff button accordion by default. */
  instrument?: Instrument;
}

/**
 * A press of `button` at `tick` (the hand is the id's first letter): 480 ticks, finger 1,
 * a fresh numeric id, and the pitches the button sounds (none when it is silent);
 * `more` replaces any of these.
 */
export function press(button: string, tick: Ticks, more: PressOptions = {}): ScoreEvent {
  const { mode, instrument, ...fields } = more;
  const hand: HandLetter = button.startsWith('L') ? 'L' : 'R';
  const own = instrument ?? defaultInstrument();
  const handRecord = hand === 'R' ? own.rightHand : own.leftHand;
  const sound = buttonSound(handRecord, mode ?? (hand === 'R' ? 'main' : 'ready'), button);
  return { id: nextId++, hand, tick, dur: 480, button, pitches: [...(sound?.pitches ?? [])], finger: 1, ...fields };
}

let sharedInstrument: Instrument | undefined;
// Only read from: the pitches of presses.
const defaultInstrument = (): Instrument => (sharedInstrument ??= builtInInstruments['button-accordion-b']());

function soundingPitches(hand: Hand, mode: string, button: string): number[] {
  const sound = buttonSound(hand, mode, button);
  if (sound === undefined) throw new Error(`test piece: ${button} is silent in ${mode}`);
  return [...sound.pitches];
}

/**
 * A piece of `eventCount` presses on the B-griff button accordion: a right-hand line of
 * eighth notes along row 3 and a left hand alternating bass and chord, switching to free
 * bass halfway, at 100 then 88 bpm in 3/4. Every press is valid, so the piece loads
 * without findings.
 */
export function samplePiece(eventCount = 16): Piece {
  const instrument = builtInInstruments['button-accordion-b']();
  const step = PPQ / 2;
  const half = Math.ceil(eventCount / 4) * step;
  const events: ScoreEvent[] = [];
  for (let i = 0; i < eventCount; i++) {
    const tick = Math.floor(i / 2) * step;
    if (i % 2 === 0) {
      const button = `R-r3-c${1 + (Math.floor(i / 2) % 21)}`;
      const pitches = soundingPitches(instrument.rightHand, 'main', button);
      events.push({ id: i, hand: 'R', tick, dur: step, button, pitches, finger: 1 + (Math.floor(i / 2) % 5) });
    } else if (tick < half) {
      const bass = Math.floor(i / 2) % 2 === 0;
      const button = bass ? 'L-r2-c11' : 'L-r3-c11';
      const pitches = soundingPitches(instrument.leftHand, 'ready', button);
      events.push({ id: i, hand: 'L', tick, dur: step, button, pitches, finger: bass ? 3 : 2 });
    } else {
      const button = `L-r4-c${Math.floor(i / 2) % 20}`;
      const pitches = soundingPitches(instrument.leftHand, 'selective', button);
      events.push({ id: i, hand: 'L', tick, dur: step, button, pitches, finger: 3 });
    }
  }
  const score: Score = {
    ppq: PPQ,
    tempo: [
      { tick: 0, bpm: 100 },
      { tick: half, bpm: 88 },
    ],
    timeSignatures: [{ tick: 0, num: 3, den: 4 }],
    expression: [
      { tick: 0, value: 0.8, shape: 'step' },
      { tick: half, value: 0.42, shape: 'linear' },
    ],
    leftMode: [
      { tick: 0, mode: 'ready' },
      { tick: half, mode: 'selective' },
    ],
    registers: { right: [{ tick: 0, register: 'bandoneon' }], left: [{ tick: 0, register: 'master' }] },
    events,
  };
  const manifest: Manifest = {
    format: 'velp',
    formatVersion: 1,
    createdWith: { app: 'fixture', version: '1' },
    meta: { title: { en: 'Fixture' }, composer: '—' },
    lengthTicks: (Math.floor((eventCount - 1) / 2) + 1) * step,
    signature: null,
  };
  return { manifest, instrument, score };
}

/**
 * `bars` whole bars under these tempo and metre lists, the first bar as long as its metre
 * makes it (a pickup before a later signature): a right-hand note on every beat along row 3,
 * fingers 1 to 5 in turn, and a left-hand bass held through each bar, so that at every bar
 * line notes of both hands end and others start.
 */
export function barsPiece(tempo: TempoPoint[], timeSignatures: TimeSignature[], bars: number): Piece {
  const start = (bar: number): Ticks => barStartTick(bar, PPQ, timeSignatures);
  const events: ScoreEvent[] = [];
  for (let bar = 1; bar <= bars; bar++) {
    const from = start(bar);
    const to = start(bar + 1);
    const metreAt = lastAtOrBefore(timeSignatures, from, (m) => m.tick);
    const metre = timeSignatures[Math.max(0, metreAt)]!;
    const beat = (PPQ * 4) / metre.den;
    for (let tick = from; tick < to; tick += beat) {
      const n = events.length;
      events.push(press(`R-r3-c${1 + (n % 21)}`, tick, { dur: Math.min(beat, to - tick), finger: 1 + (n % 5) }));
    }
    events.push(press('L-r2-c11', from, { dur: to - from, finger: 3 }));
  }
  return pieceOf({ tempo, timeSignatures, events }, { lengthTicks: start(bars + 1) });
}

/** Small deterministic generator (mulberry32). */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export interface RandomPieceOptions {
  /** Presses per hand. */
  pressesPerHand: number;
  instrument?: BuiltInId;
  /** Presses of a hand overlap in chords of up to this many buttons (default 1). */
  chord?: number;
}

/**
 * A playable random score on a built-in instrument (one line per hand, so no fingering
 * conflicts) with tempo, metre, expression, left-hand mode and register changes; the
 * same seed gives the same piece.
 */
export function randomPiece(seed: number, options: RandomPieceOptions): Piece {
  const random = seededRandom(seed);
  const int = (low: number, high: number): number => low + Math.floor(random() * (high - low + 1));
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)] as T;

  const ids = Object.keys(builtInInstruments) as BuiltInId[];
  const instrument: Instrument = builtInInstruments[options.instrument ?? pick(ids)]();
  const ppq = pick([96, 480, 960]);
  const chord = Math.max(1, Math.min(5, options.chord ?? 1));

  // Timed lists spread over the length of the music.
  const span = options.pressesPerHand * ppq;
  const ticksAfterZero = (count: number): number[] =>
    Array.from({ length: count }, () => int(1, Math.max(1, span))).sort((a, b) => a - b);

  const tempo = [0, ...ticksAfterZero(int(0, 3))].map((tick) => ({ tick, bpm: int(30, 240) + pick([0, 0.5]) }));
  const timeSignatures = [0, ...ticksAfterZero(int(0, 2))].map((tick) => ({
    tick,
    num: int(1, 7),
    den: pick([2, 4, 8, 16]),
  }));
  const expression = [0, ...ticksAfterZero(int(0, 4))].map((tick) => ({
    tick,
    value: Math.round(random() * 100) / 100,
    shape: pick(['step', 'linear']),
  }));
  const modeIds = instrument.leftHand.modes.map((m) => m.id);
  const leftMode = ticksAfterZero(int(0, 3)).map((tick) => ({ tick, mode: pick(modeIds) }));
  const registerSet = registersOf(instrument);
  const registerChanges = (list: readonly { id: string }[]) =>
    ticksAfterZero(int(0, 3)).map((tick) => ({ tick, register: pick([...list.map((r) => r.id), 'not-a-register']) }));
  const registers = { right: registerChanges(registerSet.right), left: registerChanges(registerSet.left) };

  const modeAtTick = (tick: number): string => {
    let mode = modeIds[0] ?? '';
    for (const change of leftMode) if (change.tick <= tick) mode = change.mode;
    return mode;
  };
  const soundingButtons = (mode: Mode | undefined): string[] =>
    mode === undefined ? [] : Object.keys(mode.map).filter((id) => (mode.map[id]?.pitches.length ?? 0) > 0);
  const rightButtons = soundingButtons(instrument.rightHand.modes[0]);
  const leftButtonsByMode = new Map(instrument.leftHand.modes.map((m) => [m.id, soundingButtons(m)]));

  const events: ScoreEvent[] = [];
  let id = 1;
  for (const hand of ['R', 'L'] as HandLetter[]) {
    let tick = 0;
    for (let n = 0; n < options.pressesPerHand;) {
      const size = Math.min(int(1, chord), options.pressesPerHand - n);
      const dur = pick([ppq / 4, ppq / 2, ppq, ppq * 2]);
      const used = new Set<string>();
      for (let k = 0; k < size; k++, n++) {
        const mode = hand === 'R' ? (instrument.rightHand.modes[0]?.id ?? '') : modeAtTick(tick);
        const pool = hand === 'R' ? rightButtons : (leftButtonsByMode.get(mode) ?? []);
        const free = pool.filter((b) => !used.has(b));
        if (free.length === 0) continue;
        const button = pick(free);
        used.add(button);
        const handRecord = hand === 'R' ? instrument.rightHand : instrument.leftHand;
        const sound = handRecord.modes.find((m) => m.id === mode)?.map[button];
        const articulations = pick([[], [], ['staccato'], ['accent'], ['staccato', 'accent']]);
        events.push({
          id: id++,
          hand,
          tick,
          dur,
          button,
          pitches: [...(sound?.pitches ?? [])],
          // Distinct fingers within a chord, none repeated while held.
          finger: random() < 0.1 ? null : k + 1,
          ...(articulations.length > 0 ? { articulations } : {}),
        });
      }
      tick += dur + pick([0, 0, ppq / 4]);
    }
  }
  events.sort((a, b) => a.tick - b.tick);

  const musicEnd = events.reduce((end, e) => Math.max(end, e.tick + e.dur), 0);
  const manifest: Manifest = {
    format: 'velp',
    formatVersion: 1,
    meta: { title: { en: `Random ${seed}` }, composer: '' },
    lengthTicks: pick([musicEnd, Math.round(musicEnd * 0.8), musicEnd + 4 * ppq]),
    signature: null,
  };
  const score: Score = { ppq, tempo, timeSignatures, expression, leftMode, registers, events };
  return { manifest, instrument, score };
}
