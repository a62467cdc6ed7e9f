// Turns a demo source into the documents of its archive: every written note becomes a
// press of the instrument's own button for that sound, with that button's pitches.
import { builtInInstruments } from '../ui/model/builtins';
import { buttonsWithPitch, defaultFingers, findMode } from '../ui/model/instrument';
import type { Manifest, Piece, Score, ScoreEvent, Slur } from '../ui/model/documents';
import { lastAtOrBefore } from '../ui/model/tempo';
import type { Button, Hand, HandLetter, Mode, Sound } from '../ui/model/types';
import { parseFingerList, parseHand, parsePitch } from './notation';
import type { WrittenNote, WrittenSound } from './notation';
import type { At, DemoSource, DemoVersion } from './source';

const PPQ = 960;

type Press = Omit<ScoreEvent, 'id'>;

interface Timing {
  beatTicks: number;
  barTicks: number;
}

function timingOf(source: DemoSource): Timing {
  const [num, den] = source.meter;
  const beatTicks = (PPQ * 4) / den;
  return { beatTicks, barTicks: beatTicks * num };
}

function tickAt(timing: Timing, [bar, beat]: At): number {
  const tick = (bar - 1) * timing.barTicks + (beat - 1) * timing.beatTicks;
  if (!Number.isInteger(tick) || tick < 0) throw new Error(`bar ${bar} beat ${beat} is not a tick`);
  return tick;
}

function soundOf(mode: Mode, button: Button): Sound | undefined {
  return Object.hasOwn(mode.map, button.id) ? mode.map[button.id] : undefined;
}

function pressable(hand: Hand, mode: Mode, sound: WrittenSound): { button: Button; sound: Sound } | undefined {
  let candidates: Button[];
  if (sound.kind === 'pitch') {
    // Rows that repeat other rows are the last choice, as a player would reach for them.
    const auxiliary = new Set(mode.auxiliaryRows ?? []);
    const all = buttonsWithPitch(hand, mode.id, sound.pitch);
    candidates = [...all.filter((b) => !auxiliary.has(b.row)), ...all.filter((b) => auxiliary.has(b.row))];
  } else {
    // The Stradella columns repeat after twelve; the hand stays near the C bass, so of
    // two buttons with the same sound the one closer to that column is taken.
    const matching = hand.buttons.filter((b) => {
      const found = soundOf(mode, b);
      return found !== undefined && found.role === sound.role && found.root === sound.root;
    });
    const home = hand.buttons.find((b) => soundOf(mode, b)?.role === 'bass' && soundOf(mode, b)?.root === 0)?.col ?? 0;
    candidates = matching.sort((a, b) => Math.abs(a.col - home) - Math.abs(b.col - home));
  }
  const button = candidates[0];
  const found = button === undefined ? undefined : soundOf(mode, button);
  return button === undefined || found === undefined ? undefined : { button, sound: found };
}

function soundText(sound: WrittenSound): string {
  return sound.kind === 'pitch' ? `pitch ${sound.pitch}` : `${sound.role} with root ${sound.root}`;
}

/** The presses of one hand; `fingerList` (right hand only) overrides the written fingers. */
function pressesOf(
  letter: HandLetter,
  hand: Hand,
  notes: readonly WrittenNote[],
  modeAt: (tick: number) => string,
  fingerList: readonly number[] | undefined,
): Press[][] {
  let next = 0;
  return notes.map((note) =>
    note.sounds.map((written, i) => {
      const modeId = modeAt(note.tick);
      const mode = findMode(hand, modeId);
      const hit = mode === undefined ? undefined : pressable(hand, mode, written);
      if (hit === undefined) {
        throw new Error(`${letter} bar ${note.bar}: no button for ${soundText(written)} in mode "${modeId}"`);
      }
      const listed = fingerList?.[next++];
      const finger =
        listed ?? note.fingers[i] ?? defaultFingers[hit.sound.role] ?? hand.rowFingers?.[String(hit.button.row)];
      if (finger === undefined) throw new Error(`${letter} bar ${note.bar}: ${soundText(written)} needs a finger`);
      const press: Press = {
        hand: letter,
        tick: note.tick,
        dur: note.dur,
        button: hit.button.id,
        pitches: [...hit.sound.pitches],
        finger,
      };
      if (note.articulations.length > 0) press.articulations = [...note.articulations];
      return press;
    }),
  );
}

/** The score of the source for one instrument. */
export function arrangeScore(source: DemoSource, version: DemoVersion): Score {
  const instrument = builtInInstruments[version.instrument]();
  const timing = timingOf(source);
  const at = (p: At): number => tickAt(timing, p);
  const leftMode = source.leftMode.map((c) => ({ tick: at(c.at), mode: c.mode }));
  const firstMode = (hand: Hand): string => hand.modes[0]?.id ?? '';
  const leftModeAt = (tick: number): string =>
    leftMode[lastAtOrBefore(leftMode, tick, (c) => c.tick)]?.mode ?? firstMode(instrument.leftHand);

  const right = parseHand(source.right, 'R', PPQ, timing.barTicks);
  const left = parseHand(source.left, 'L', PPQ, timing.barTicks);
  const length = source.bars * timing.barTicks;
  for (const note of [...right.notes, ...left.notes]) {
    if (note.tick + note.dur > length) throw new Error(`bar ${note.bar} runs past the last bar`);
  }
  const fingerList =
    version.rightFingers === undefined ? undefined : parseFingerList(version.rightFingers, right.notes);
  const rightPresses = pressesOf(
    'R',
    instrument.rightHand,
    right.notes,
    () => firstMode(instrument.rightHand),
    fingerList,
  );
  const leftPresses = pressesOf('L', instrument.leftHand, left.notes, leftModeAt, undefined);

  // Both hands in one list by tick (the sort is stable, so the right hand comes first at a
  // shared tick); ids count from 1 in that order.
  const ordered = [...rightPresses.flat(), ...leftPresses.flat()].sort((a, b) => a.tick - b.tick);
  const ids = new Map(ordered.map((press, i) => [press, i + 1]));
  const events: ScoreEvent[] = ordered.map((press, i) => ({ id: i + 1, ...press }));
  const idOf = (presses: readonly Press[][], note: number): number => {
    const press = presses[note]?.[0];
    const id = press === undefined ? undefined : ids.get(press);
    if (id === undefined) throw new Error(`slur on a missing note ${note}`);
    return id;
  };
  const slurs: Slur[] = [
    ...right.slurs.map(([from, to]) => ({ from: idOf(rightPresses, from), to: idOf(rightPresses, to) })),
    ...left.slurs.map(([from, to]) => ({ from: idOf(leftPresses, from), to: idOf(leftPresses, to) })),
  ];

  const score: Score = {
    ppq: PPQ,
    tempo: source.tempo.map((t) => ({ tick: at(t.at), bpm: t.bpm })),
    timeSignatures: [{ tick: 0, num: source.meter[0], den: source.meter[1] }],
    keySignatures: [{ tick: 0, fifths: source.key }],
    expression: source.expression.map((e) => ({ tick: at(e.at), value: e.value, shape: e.shape })),
    leftMode,
    registers: {
      right: source.registers.right.map((r) => ({ tick: at(r.at), register: r.register })),
      left: source.registers.left.map((r) => ({ tick: at(r.at), register: r.register })),
    },
    events,
  };
  // The notation marks are optional members; a piece without one kind leaves it out.
  if (slurs.length > 0) score.slurs = slurs;
  if (source.dynamics !== undefined) {
    score.dynamics = source.dynamics.map((d) =>
      'to' in d ? { tick: at(d.at), end: at(d.to), mark: d.mark } : { tick: at(d.at), mark: d.mark },
    );
  }
  if (source.bellows !== undefined) score.bellows = source.bellows.map((b) => ({ tick: at(b.at), dir: b.dir }));
  if (source.labels !== undefined) {
    score.labels = source.labels.map((l) => ({ tick: at(l.at), hand: l.hand, text: l.text }));
  }
  if (source.hints !== undefined) {
    score.hints = source.hints.map((h) => ({ hand: h.hand, tick: at(h.at), pitch: parsePitch(h.pitch) }));
  }
  return score;
}

/** All documents of the source's archive. */
export function demoDocuments(source: DemoSource): Piece {
  const timing = timingOf(source);
  const manifest: Manifest = {
    format: 'velp',
    formatVersion: 1,
    createdWith: { app: 'Velmora Player', version: '0.2.0' },
    meta: { title: source.title, composer: source.composer },
    lengthTicks: source.bars * timing.barTicks,
    signature: null,
  };
  const documents: Piece = {
    manifest,
    instrument: builtInInstruments[source.instrument](),
    score: arrangeScore(source, source),
  };
  if (source.variants !== undefined) {
    documents.variants = source.variants.map((v) => ({
      instrument: builtInInstruments[v.instrument](),
      score: arrangeScore(source, v),
    }));
  }
  return documents;
}
