// Test and benchmark support: a small valid piece on the built-in B-griff button
// accordion, generated to any length, and its ".velp" archive.
import { strToU8, zipSync } from 'fflate';
import { builtInInstruments } from '../builtins';
import { buttonSound } from '../instrument';
import type { Manifest, Score, ScoreEvent } from '../documents';
import type { Hand, Instrument } from '../types';

export interface PieceDocs {
  manifest: Manifest;
  instrument: Instrument;
  score: Score;
}

const ppq = 960;
const step = ppq / 2;

function pitchesOf(hand: Hand, mode: string, button: string): number[] {
  const sound = buttonSound(hand, mode, button);
  if (sound === undefined) throw new Error(`fixture: ${button} is silent in ${mode}`);
  return [...sound.pitches];
}

/**
 * A piece of `eventCount` presses: a right-hand line of eighth notes along row 3 and a
 * left hand alternating bass and chord, switching to free bass halfway. Every press
 * is valid, so the piece loads without findings.
 */
export function samplePieceDocs(eventCount = 16): PieceDocs {
  const instrument = builtInInstruments['button-accordion-b']();
  const half = Math.ceil(eventCount / 4) * step;
  const events: ScoreEvent[] = [];
  for (let i = 0; i < eventCount; i++) {
    const tick = Math.floor(i / 2) * step;
    if (i % 2 === 0) {
      const button = `R-r3-c${1 + (Math.floor(i / 2) % 21)}`;
      events.push({
        id: i,
        hand: 'R',
        tick,
        dur: step,
        button,
        pitches: pitchesOf(instrument.rightHand, 'main', button),
        finger: 1 + (Math.floor(i / 2) % 5),
      });
    } else if (tick < half) {
      const bass = Math.floor(i / 2) % 2 === 0;
      const button = bass ? 'L-r2-c11' : 'L-r3-c11';
      const pitches = pitchesOf(instrument.leftHand, 'ready', button);
      events.push({ id: i, hand: 'L', tick, dur: step, button, pitches, finger: bass ? 3 : 2 });
    } else {
      const button = `L-r4-c${Math.floor(i / 2) % 20}`;
      const pitches = pitchesOf(instrument.leftHand, 'selective', button);
      events.push({ id: i, hand: 'L', tick, dur: step, button, pitches, finger: 3 });
    }
  }
  const lengthTicks = (Math.floor((eventCount - 1) / 2) + 1) * step;
  const score: Score = {
    ppq,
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
    lengthTicks,
    signature: null,
  };
  return { manifest, instrument, score };
}

/** A ".velp" archive of the given entries; values that are not bytes are written as JSON. */
export function pieceArchive(entries: Record<string, unknown>, level: 0 | 6 = 6): Uint8Array {
  const files: Record<string, Uint8Array> = {};
  for (const [name, value] of Object.entries(entries)) {
    files[name] = value instanceof Uint8Array ? value : strToU8(JSON.stringify(value));
  }
  return zipSync(files, { level });
}
