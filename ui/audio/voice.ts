// What the sampler and the synthesized voice have in common: the Voice handle, the
// request for one note, the attack–hold–release envelope and the early stop.
import type { HandLetter } from '../model/types';
import type { Cents, ClockSeconds } from '../model/units';

/** One sounding note; `stop` fades it out early. */
export interface Voice {
  readonly hand: HandLetter;
  stop(time: ClockSeconds): void;
}

/** Called once when the voice's sound has ended, whether it ran its course or was stopped. */
export type VoiceEnded = (voice: Voice) => void;

/** One note for a voice to sound, into a node of the audio graph. */
export interface VoiceRequest {
  hand: HandLetter;
  /** MIDI note; fractions and notes outside 0–127 are allowed. */
  note: number;
  when: ClockSeconds;
  /** When the press stops; the release sounds after it. */
  end: ClockSeconds;
  ended: VoiceEnded;
  detune?: Cents;
  /** Linear factor on the voice's peak. */
  level?: number;
}

/** An early stop fades to silence over this long … */
export const STOP_FADE = 0.02;
/** … and the sources stop this long after the stop time. */
export const STOP_AFTER = 0.03;

export interface EnvelopeShape {
  attack: number;
  release: number;
}

/**
 * A gain node that is silent until `when` (so a stop before the start fades from 0),
 * rises linearly to `peak` over the attack, holds it until the hold end (the end
 * time, but never before the attack is over) and then releases linearly to 0.
 */
export function envelopeGain(
  ctx: BaseAudioContext,
  when: ClockSeconds,
  end: ClockSeconds,
  peak: number,
  shape: EnvelopeShape,
): { node: GainNode; holdEnd: ClockSeconds } {
  const node = new GainNode(ctx, { gain: 0 });
  const holdEnd = Math.max(when + shape.attack, end);
  node.gain.setValueAtTime(0, when);
  node.gain.linearRampToValueAtTime(peak, when + shape.attack);
  node.gain.setValueAtTime(peak, holdEnd);
  node.gain.linearRampToValueAtTime(0, holdEnd + shape.release);
  return { node, holdEnd };
}

/** Drops what the envelope had planned from `time` on and fades from the present value to 0. */
export function fadeOut(gain: AudioParam, time: ClockSeconds): void {
  gain.cancelScheduledValues(time);
  gain.setValueAtTime(gain.value, time);
  gain.linearRampToValueAtTime(0, time + STOP_FADE);
}

/** Stops a source, by default at once; the platform refuses e.g. a source that never started, which is harmless. */
export function stopQuietly(source: AudioScheduledSourceNode, time: ClockSeconds = 0): void {
  try {
    source.stop(time);
  } catch {
    // Nothing to undo: the source ends on its own schedule.
  }
}
