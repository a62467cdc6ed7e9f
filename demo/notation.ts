// The compact bar notation of the demo sources, read into timed notes.
//
// A hand is a run of tokens, bars separated by "|"; every bar must add up to a full bar.
//   E5:q          a note (letter, optional # or b, octave) held for a quarter
//   C5+E5:h:2+4   notes struck together, with their fingers
//   r:e           a rest
//   durations     w, h., h, q., q, e., e, s
//   marks         a trailing ">" is an accent, "'" a staccato; "(" opens a slur, ")" closes it
// The left hand also writes Stradella buttons by what they sound:
//   C  bass    _E  counterbass sounding E    CM  Cm  C7  Cd  major, minor, seventh, diminished
// (so on the left "G7" is the chord: free-bass notes never reach octave 7).
import type { HandLetter, SoundRole } from '../ui/model/types';

export type WrittenSound = { kind: 'pitch'; pitch: number } | { kind: 'stradella'; role: SoundRole; root: number };

export interface WrittenNote {
  bar: number;
  tick: number;
  dur: number;
  sounds: WrittenSound[];
  /** One per sound; undefined where the notation leaves the finger open. */
  fingers: (number | undefined)[];
  articulations: string[];
}

export interface WrittenHand {
  notes: WrittenNote[];
  /** Slurs as indices into `notes`. */
  slurs: [from: number, to: number][];
}

const durations: Readonly<Record<string, number>> = {
  w: 4,
  'h.': 3,
  h: 2,
  'q.': 1.5,
  q: 1,
  'e.': 0.75,
  e: 0.5,
  s: 0.25,
};

const letters: Readonly<Record<string, number>> = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };
const chordRoles: Readonly<Record<string, SoundRole>> = { M: 'major', m: 'minor', '7': 'seventh', d: 'diminished' };

const TOKEN = /^(\()?([^:()]+):(w|[hqe]\.?|s)(?::([1-5](?:\+[1-5])*))?([>']*)(\))?$/;
const PITCH = /^([A-G])(#|b)?(\d)$/;
const STRADELLA = /^(_)?([A-G])(#|b)?([Mm7d])?$/;

function pitchClass(letter: string, accidental: string | undefined): number {
  const alter = accidental === '#' ? 1 : accidental === 'b' ? -1 : 0;
  return ((letters[letter] ?? 0) + alter + 12) % 12;
}

/** A note name such as "C4", "F#3" or "Bb5" as a MIDI note (C4 is 60). */
export function parsePitch(name: string): number {
  const m = PITCH.exec(name);
  if (m === null) throw new Error(`"${name}" is not a note name`);
  const [, letter = '', accidental, octave = ''] = m;
  const alter = accidental === '#' ? 1 : accidental === 'b' ? -1 : 0;
  return 12 * (Number(octave) + 1) + (letters[letter] ?? 0) + alter;
}

function parseSound(text: string, hand: HandLetter): WrittenSound {
  if (hand === 'L') {
    const m = STRADELLA.exec(text);
    if (m !== null) {
      const [, under, letter = '', accidental, suffix] = m;
      if (under !== undefined && suffix !== undefined) throw new Error(`"${text}": a counterbass has no chord suffix`);
      const role: SoundRole =
        under !== undefined ? 'counterbass' : suffix === undefined ? 'bass' : (chordRoles[suffix] ?? 'bass');
      return { kind: 'stradella', role, root: pitchClass(letter, accidental) };
    }
  }
  return { kind: 'pitch', pitch: parsePitch(text) };
}

/** Reads one hand's notation; `barTicks` and `ppq` give the lengths. */
export function parseHand(text: string, hand: HandLetter, ppq: number, barTicks: number): WrittenHand {
  const notes: WrittenNote[] = [];
  const slurs: [number, number][] = [];
  let open: number | undefined;
  text.split('|').forEach((barText, index) => {
    const bar = index + 1;
    const barStart = index * barTicks;
    let tick = barStart;
    for (const token of barText
      .trim()
      .split(/\s+/)
      .filter((t) => t !== '')) {
      const m = TOKEN.exec(token);
      if (m === null) throw new Error(`${hand} bar ${bar}: cannot read "${token}"`);
      const [, opens, what = '', dur = '', fingerText, marks = '', closes] = m;
      const ticks = (durations[dur] ?? 0) * ppq;
      if (what !== 'r') {
        const sounds = what.split('+').map((s) => parseSound(s, hand));
        const fingers = fingerText === undefined ? sounds.map(() => undefined) : fingerText.split('+').map(Number);
        if (fingers.length !== sounds.length)
          throw new Error(`${hand} bar ${bar}: "${token}" needs one finger per note`);
        const articulations = Array.from(marks).map((c) => (c === '>' ? 'accent' : 'staccato'));
        notes.push({ bar, tick, dur: ticks, sounds, fingers, articulations });
        const at = notes.length - 1;
        if (opens !== undefined) {
          if (open !== undefined) throw new Error(`${hand} bar ${bar}: a slur is already open`);
          open = at;
        }
        if (closes !== undefined) {
          if (open === undefined) throw new Error(`${hand} bar ${bar}: no slur to close`);
          slurs.push([open, at]);
          open = undefined;
        }
      } else if (opens !== undefined || closes !== undefined || marks !== '' || fingerText !== undefined) {
        throw new Error(`${hand} bar ${bar}: a rest takes no finger, mark or slur`);
      }
      tick += ticks;
    }
    if (tick - barStart !== barTicks) {
      throw new Error(`${hand} bar ${bar}: ${(tick - barStart) / ppq} quarters instead of ${barTicks / ppq}`);
    }
  });
  if (open !== undefined) throw new Error(`${hand}: a slur is never closed`);
  return { notes, slurs };
}

/** A finger list written per bar ("3 3 4 5 | 5 4 3 2"), checked against the notes of each bar. */
export function parseFingerList(text: string, notes: readonly WrittenNote[]): number[] {
  const bars = text.split('|').map((b) =>
    b
      .trim()
      .split(/\s+/)
      .filter((t) => t !== '')
      .map(Number),
  );
  bars.forEach((fingers, index) => {
    const expected = notes.filter((n) => n.bar === index + 1).reduce((sum, n) => sum + n.sounds.length, 0);
    if (fingers.length !== expected)
      throw new Error(`fingers of bar ${index + 1}: ${fingers.length} for ${expected} notes`);
    if (fingers.some((f) => !Number.isInteger(f) || f < 1 || f > 5))
      throw new Error(`fingers of bar ${index + 1}: not 1 to 5`);
  });
  const total = notes.reduce((sum, n) => sum + n.sounds.length, 0);
  const flat = bars.flat();
  if (flat.length !== total) throw new Error(`finger list has ${flat.length} fingers for ${total} notes`);
  return flat;
}
