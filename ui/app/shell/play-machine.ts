// The rules of play and pause: the immersive countdown, the wait for the engine, playing,
// and what ends each. Pure, so that every transition can be checked without audio or
// timers; the shell carries out the effects it answers.

/** Where the player stands between a press of play and the sound. */
export type PlayPhase =
  | { readonly kind: 'paused' }
  /** The immersive countdown; `left` seconds remain. */
  | { readonly kind: 'countdown'; readonly left: number }
  /** Waiting for the engine to wake and play. */
  | { readonly kind: 'starting' }
  | { readonly kind: 'playing' };

export type PlayEvent =
  /** Play or pause pressed (button, key or the floating pause button). */
  | { readonly type: 'press'; readonly immersive: boolean; readonly delay: number; readonly enginePlaying: boolean }
  /** One second of the countdown has passed. */
  | { readonly type: 'second' }
  /** A start finished with the engine playing. */
  | { readonly type: 'started' }
  /** A start finished without the engine playing. */
  | { readonly type: 'startFailed' }
  /** The engine reached the end of the piece by itself. */
  | { readonly type: 'ended' }
  /** A new plan was loaded into the engine. */
  | { readonly type: 'newPlan' };

export type PlayEffect =
  | 'startCountdown'
  | 'stopCountdown'
  /** Make sure of the engine, then play. */
  | 'startPlaying'
  | 'pauseEngine';

export interface PlayStep {
  readonly phase: PlayPhase;
  readonly effects: readonly PlayEffect[];
}

export const paused: PlayPhase = { kind: 'paused' };
const starting: PlayPhase = { kind: 'starting' };
const playing: PlayPhase = { kind: 'playing' };

const stay = (phase: PlayPhase): PlayStep => ({ phase, effects: [] });

export function playStep(phase: PlayPhase, event: PlayEvent): PlayStep {
  switch (event.type) {
    case 'press':
      if (event.enginePlaying)
        return {
          phase: paused,
          effects: phase.kind === 'countdown' ? ['stopCountdown', 'pauseEngine'] : ['pauseEngine'],
        };
      if (phase.kind === 'countdown') return { phase: paused, effects: ['stopCountdown'] };
      // A press while the engine is being woken is a further start, which the first one covers.
      if (phase.kind === 'starting') return stay(phase);
      if (event.immersive && event.delay > 0)
        return { phase: { kind: 'countdown', left: event.delay }, effects: ['startCountdown'] };
      return { phase: starting, effects: ['startPlaying'] };
    case 'second': {
      if (phase.kind !== 'countdown') return stay(phase);
      const left = phase.left - 1;
      // A delay that is not a whole number never lands on 0 exactly.
      if (left > 0) return stay({ kind: 'countdown', left });
      return { phase: starting, effects: ['stopCountdown', 'startPlaying'] };
    }
    case 'started':
      if (phase.kind === 'starting') return stay(playing);
      // The start was overtaken (a pause or a new plan while the engine woke): undo it.
      return phase.kind === 'playing' ? stay(phase) : { phase, effects: ['pauseEngine'] };
    case 'startFailed':
      return phase.kind === 'starting' ? stay(paused) : stay(phase);
    case 'ended':
      return phase.kind === 'playing' ? stay(paused) : stay(phase);
    case 'newPlan':
      // A piece that arrives during the countdown stops it rather than starting the new piece.
      return { phase: paused, effects: phase.kind === 'countdown' ? ['stopCountdown'] : [] };
  }
}

/** The shell's `playing` flag. */
export const isPlaying = (phase: PlayPhase): boolean => phase.kind === 'playing';

/** Seconds left of the countdown, none when none runs. */
export const countdownOf = (phase: PlayPhase): number | undefined =>
  phase.kind === 'countdown' ? phase.left : undefined;

/**
 * The immersive look: the setting on while counting down or playing. The wait for the
 * engine between the two counts too, so the window does not leave full screen for it.
 */
export const isImmersed = (immersive: boolean, phase: PlayPhase): boolean => immersive && phase.kind !== 'paused';
