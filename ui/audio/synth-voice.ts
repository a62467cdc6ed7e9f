// The synthesized voice: plays until the recordings are loaded, and for good
// when they fail to load.
import { midiToHz } from '../model/units';
import type { Hz } from '../model/units';
import { STOP_AFTER, envelopeGain, fadeOut, stopQuietly } from './voice';
import type { Voice, VoiceRequest } from './voice';

export const SYNTH_PEAK = 0.09;
export const SYNTH_ENVELOPE = { attack: 0.012, release: 0.06 } as const;
/** The oscillators stop this long after the hold end, once the release is over. */
export const SYNTH_TAIL = 0.07;
export const SYNTH_WAVE: OscillatorType = 'sawtooth';
/** The two sawtooths sit this many cents either side of the note. */
export const SYNTH_SPREAD = 6;
export const SYNTH_CUTOFF_MAX: Hz = 9000;
/** The low-pass cutoff in multiples of the note's frequency. */
export const SYNTH_CUTOFF_FACTOR = 6;
export const SYNTH_Q = 0.7;

export function synthVoice(ctx: BaseAudioContext, destination: AudioNode, request: VoiceRequest): Voice {
  const { hand, note, when, end, ended } = request;
  const frequency = midiToHz(note, request.detune);
  const filter = ctx.createBiquadFilter();
  filter.type = 'lowpass';
  filter.frequency.value = Math.min(SYNTH_CUTOFF_MAX, SYNTH_CUTOFF_FACTOR * frequency);
  filter.Q.value = SYNTH_Q;
  const { node: gain, holdEnd } = envelopeGain(ctx, when, end, SYNTH_PEAK * (request.level ?? 1), SYNTH_ENVELOPE);
  filter.connect(gain).connect(destination);

  const oscillators = [-SYNTH_SPREAD, SYNTH_SPREAD].map((cents) => {
    const osc = ctx.createOscillator();
    osc.type = SYNTH_WAVE;
    osc.frequency.value = frequency;
    osc.detune.value = cents;
    osc.connect(filter);
    osc.start(when);
    osc.stop(holdEnd + SYNTH_TAIL);
    return osc;
  });

  const voice: Voice = {
    hand,
    stop(time) {
      fadeOut(gain.gain, time);
      for (const osc of oscillators) stopQuietly(osc, time + STOP_AFTER);
    },
  };
  // Both oscillators share their stop times, so the first one's end is the voice's.
  const [first] = oscillators;
  if (first) {
    first.onended = () => {
      gain.disconnect();
      ended(voice);
    };
  }
  return voice;
}
