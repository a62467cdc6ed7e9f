// Seeded random pieces for tests and benchmarks: playable scores on the built-in
// instruments (one line per hand, so no fingering conflicts), with tempo, metre,
// expression, left-hand mode and register changes, packed as ".velp" archives.
import { strToU8, zipSync } from 'fflate';
import { builtInInstruments } from '../builtins';
import type { BuiltInId } from '../builtins';
import type { Manifest, Piece, Score, ScoreEvent } from '../documents';
import { registersOf } from '../instrument';
import type { HandLetter, Instrument, Mode } from '../types';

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
    for (let n = 0; n < options.pressesPerHand; ) {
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

/** The piece as a ".velp" archive. */
export function pieceArchive(piece: Piece): Uint8Array {
  return zipSync({
    'manifest.json': strToU8(JSON.stringify(piece.manifest)),
    'instrument.json': strToU8(JSON.stringify(piece.instrument)),
    'score.json': strToU8(JSON.stringify(piece.score)),
  });
}
