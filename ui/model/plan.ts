// The playback plan: one version of a piece turned into seconds of piece time
// (100 % tempo, from tick 0) for the engine, the views and the shell. Built once per
// shown version and never changed afterwards.
import { countInAt } from './count-in';
import type { Piece } from './documents';
import { duplicateMap } from './duplicates';
import { buttonSound, findRegister, isNonDefaultFinger, registersOf } from './instrument';
import { leftModeAt } from './piece';
import type { Beat, ModePoint, PlaybackPlan, Press } from './plan-types';
import { TempoMap, barBeatAt, barStartTick, lastAtOrBefore, reachedTick } from './tempo';
import type { CurvePoint } from './tempo';
import type { HandLetter, Register } from './types';
import type { PieceSeconds, Ticks } from './units';

export type { CountIn } from './count-in';
export type { CurvePoint } from './tempo';
export type { Beat, ModePoint, PlaybackPlan, Press } from './plan-types';

const ACCENT_GAIN = 1.4;
/** Beats this close to the end would click as the piece stops. */
const END_EPSILON = 1e-6;
/**
 * The metronome stops here: a manifest may claim a length far past its music, and
 * a beat list for such a length would exhaust memory (a million beats is hours).
 */
export const MAX_BEATS = 1_000_000;
const DEFAULT_SIGNATURE = { tick: 0, num: 4, den: 4 };
const NO_DUPLICATES: readonly string[] = [];

export function buildPlan(piece: Piece): PlaybackPlan {
  const { score, instrument } = piece;
  const ppq = score.ppq;
  const tempo = new TempoMap(ppq, score.tempo);
  const sec = (tick: Ticks): PieceSeconds => tempo.tickToSeconds(tick);
  const signatures = score.timeSignatures.length > 0 ? score.timeSignatures : [DEFAULT_SIGNATURE];

  const registerSet = registersOf(instrument);
  const registerLists = { R: registerSet.right, L: registerSet.left };
  const registerChanges = { R: score.registers?.right ?? [], L: score.registers?.left ?? [] };
  const registerAtTick = (hand: HandLetter, tick: Ticks): Register | undefined => {
    const list = registerLists[hand];
    const changes = registerChanges[hand];
    const i = lastAtOrBefore(changes, tick, (c) => c.tick);
    const change = i >= 0 ? changes[i] : undefined;
    const named = change === undefined ? undefined : findRegister(list, change.register);
    return named ?? list[0];
  };

  const presses = score.events.map((event): Press => {
    const hand: HandLetter = event.hand === 'R' ? 'R' : 'L';
    const articulations = event.articulations ?? [];
    const sounding = articulations.includes('staccato') ? Math.max(1, event.dur * 0.5) : event.dur;
    const finger = event.finger;
    const press: Press = {
      id: event.id,
      hand,
      button: event.button,
      finger,
      fingerHidden:
        hand === 'L' &&
        !isNonDefaultFinger(buttonSound(instrument.leftHand, leftModeAt(piece, event.tick), event.button), finger),
      pitches: event.pitches,
      start: sec(event.tick),
      end: sec(event.tick + sounding),
    };
    const reeds = registerAtTick(hand, event.tick)?.reeds;
    if (reeds !== undefined) press.reeds = reeds;
    if (articulations.includes('accent')) press.gain = ACCENT_GAIN;
    return press;
  });

  const lengthTicks = piece.manifest.lengthTicks ?? 0;
  let duration = Number.isFinite(lengthTicks) ? Math.max(0, sec(lengthTicks)) : 0;
  let maxPress = 0;
  for (const p of presses) {
    duration = Math.max(duration, p.end);
    maxPress = Math.max(maxPress, p.end - p.start);
  }

  const beats: Beat[] = [];
  signatures.forEach((sig, index) => {
    const beatLength = (ppq * 4) / sig.den;
    // A zero or negative beat would never leave its span.
    if (!(beatLength > 0)) return;
    const spanEnd = signatures[index + 1]?.tick ?? Infinity;
    let previous = -Infinity;
    for (let k = 0, tick = sig.tick; tick < spanEnd; k++, tick = sig.tick + k * beatLength) {
      const time = sec(tick);
      // A tempo of zero or below stops the clock: no later beat could be reached.
      if (!(time > previous) || time >= duration - END_EPSILON || beats.length >= MAX_BEATS) break;
      beats.push({ time, accent: k % sig.num === 0 });
      previous = time;
    }
  });

  const curve = score.expression.map((p): CurvePoint => ({ time: sec(p.tick), value: p.value, shape: p.shape }));
  const modes = score.leftMode.map((m): ModePoint => ({ time: sec(m.tick), mode: m.mode }));

  const handRecords = { R: instrument.rightHand, L: instrument.leftHand };

  return {
    presses,
    beats,
    curve,
    modes,
    duration,
    maxPress,
    barBeat: (seconds) => barBeatAt(tempo.secondsToTick(seconds), ppq, score.timeSignatures),
    barTime: (bar) => sec(barStartTick(bar, ppq, score.timeSignatures)),
    registerAt: (hand, seconds) => registerAtTick(hand, reachedTick(tempo.secondsToTick(seconds), ppq)),
    duplicatesOf: (hand, modeId, button) => duplicateMap(handRecords[hand], modeId).get(button) ?? NO_DUPLICATES,
    countIn: (seconds) => countInAt(tempo.secondsToTick(seconds), ppq, signatures, sec),
  };
}

/** The left-hand mode in force at a time; `fallback` before the first change. */
export function modeAt(plan: PlaybackPlan, time: PieceSeconds, fallback: string): string {
  const i = lastAtOrBefore(plan.modes, time, (m) => m.time);
  return plan.modes[i]?.mode ?? fallback;
}

/** Within this much of a bar's start, stepping back goes one bar further (piece seconds). */
const STEP_BACK_GRACE = 0.4;

export function previousBarTime(plan: PlaybackPlan, time: PieceSeconds): PieceSeconds {
  const bar = plan.barBeat(time).bar;
  const start = plan.barTime(bar);
  if (time - start > STEP_BACK_GRACE || bar === 1) return start;
  return plan.barTime(bar - 1);
}

export function nextBarTime(plan: PlaybackPlan, time: PieceSeconds): PieceSeconds {
  return Math.min(plan.duration, plan.barTime(plan.barBeat(time).bar + 1));
}

export { buttonStatesAt } from './button-states';
export type { ButtonState, ButtonStates, HandModes, HiddenHands } from './button-states';
