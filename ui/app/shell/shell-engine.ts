// The one playback engine over the shell's life: made on first use, woken before each start
// and replaced by a fresh one, which carries everything heard over, when its output does not
// wake in time or the audio devices changed.
import type { PlaybackEngine } from '../../audio/engine';
import type { PlaybackPlan } from '../../model/plan';
import type { HandLetter } from '../../model/types';
import type { PieceSeconds } from '../../model/units';
import type { Settings } from '../settings';
import { type LoopState, isComplete } from './loop-machine';
import { loopRangeOf } from './timeline';

/** What the shell asks of a playback engine. */
export type ShellEngine = Pick<
  PlaybackEngine,
  | 'load'
  | 'setLoop'
  | 'play'
  | 'pause'
  | 'seek'
  | 'setRate'
  | 'setMuted'
  | 'setReeds'
  | 'wake'
  | 'close'
  | 'position'
  | 'isPlaying'
  | 'ready'
  | 'onEnded'
  | 'metronome'
>;

export const WAKE_LIMIT_MS = 600;

const hands: readonly HandLetter[] = ['R', 'L'];

export function applyMutes(engine: ShellEngine, silent: Settings['silent']): void {
  for (const hand of hands) engine.setMuted(hand, silent[hand]);
}

/** The engine takes the plan's presses, tempo curve and beats. */
export function loadPlan(engine: ShellEngine, plan: PlaybackPlan): void {
  engine.load(plan.presses, plan.curve, plan.duration, plan.beats);
}

/** Every hand back to the reeds its registers choose. */
export function resetReeds(engine: ShellEngine): void {
  for (const hand of hands) engine.setReeds(hand, undefined);
}

/** What a fresh engine takes over from the one it replaces. */
export interface Carried {
  readonly position: PieceSeconds;
  readonly rate: number;
  readonly settings: Pick<Settings, 'metronome' | 'silent'>;
  readonly plan: PlaybackPlan | undefined;
  readonly loop: LoopState;
}

/** Sets a fresh engine as the old one was: metronome, tempo, mutes, plan, position and loop. */
export function carryOver(engine: ShellEngine, { position, rate, settings, plan, loop }: Carried): void {
  engine.metronome = settings.metronome;
  engine.setRate(rate);
  applyMutes(engine, settings.silent);
  if (plan === undefined) return;
  loadPlan(engine, plan);
  engine.seek(position);
  const range = loop.loop;
  if (isComplete(range)) engine.setLoop(loopRangeOf(plan, range));
}

/** Remembers a change of the audio output devices until the next start. */
export class DeviceWatch {
  private changed = false;

  /** Listens on `devices`; answers how to stop. */
  listen(devices: EventTarget): () => void {
    const seeChange = () => (this.changed = true);
    devices.addEventListener('devicechange', seeChange);
    return () => devices.removeEventListener('devicechange', seeChange);
  }

  /** Whether `engine` can play on: no device change was seen and its output woke in time. */
  async keeps(engine: ShellEngine): Promise<boolean> {
    if (!this.changed && (await engine.wake(WAKE_LIMIT_MS))) return true;
    this.changed = false;
    return false;
  }
}
