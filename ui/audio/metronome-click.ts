// The click of the metronome and of the count-in.
import type { ClockSeconds, Hz } from '../model/units';
import { stopQuietly } from './voice';

export const CLICK_FREQUENCY: { readonly accented: Hz; readonly plain: Hz } = { accented: 1760, plain: 1320 };
export const CLICK_PEAK = { accented: 0.5, plain: 0.32 } as const;
/** The click's oscillator shape. */
export const CLICK_WAVE: OscillatorType = 'triangle';
export const CLICK_ATTACK = 0.002;
/** The click decays exponentially to this gain … */
export const CLICK_FLOOR = 0.001;
/** … this long after its time, */
export const CLICK_DECAY = 0.05;
/** … and its oscillator stops this long after its time. */
export const CLICK_LENGTH = 0.06;

/** Schedules one click at `time`; the result stops it at once. */
export function metronomeClick(
  ctx: BaseAudioContext,
  destination: AudioNode,
  time: ClockSeconds,
  accented: boolean,
): () => void {
  const kind = accented ? 'accented' : 'plain';
  const osc = ctx.createOscillator();
  osc.type = CLICK_WAVE;
  osc.frequency.value = CLICK_FREQUENCY[kind];
  const gain = ctx.createGain();
  gain.gain.setValueAtTime(0, time);
  gain.gain.linearRampToValueAtTime(CLICK_PEAK[kind], time + CLICK_ATTACK);
  gain.gain.exponentialRampToValueAtTime(CLICK_FLOOR, time + CLICK_DECAY);
  osc.connect(gain).connect(destination);
  osc.start(time);
  osc.stop(time + CLICK_LENGTH);
  osc.onended = () => gain.disconnect();
  return () => stopQuietly(osc);
}
