// What the drawn instrument lights at a moment: sounding buttons, buttons about to
// be pressed, and (on request) the buttons that duplicate a sounding one.
import { lastAtOrBefore } from './tempo';
import type { PlaybackPlan } from './plan-types';
import type { HandLetter } from './types';
import type { PieceSeconds } from './units';

export type ButtonState =
  | { active: true; finger: number | null; fingerHidden: boolean }
  | { upcoming: number; finger: number | null; fingerHidden: boolean }
  | { duplicate: true; finger: number | null };

/** Per hand, button id to its state; a button without an entry is idle. */
export interface ButtonStates {
  R: Map<string, ButtonState>;
  L: Map<string, ButtonState>;
}

export interface HiddenHands {
  R: boolean;
  L: boolean;
}

/** The mode whose duplicates are shown, per hand. */
export interface HandModes {
  R: string;
  L: string;
}

const HANDS: readonly HandLetter[] = ['R', 'L'];

export function buttonStatesAt(
  plan: PlaybackPlan,
  time: PieceSeconds,
  ahead: PieceSeconds,
  hidden: HiddenHands,
  modes?: HandModes | null,
): ButtonStates {
  const states: ButtonStates = { R: new Map(), L: new Map() };
  const { presses } = plan;
  // Nothing that started before time − maxPress can still be sounding.
  const first = Math.max(
    0,
    lastAtOrBefore(presses, time - plan.maxPress, (p) => p.start),
  );
  for (let i = first; i < presses.length; i++) {
    const press = presses[i]!;
    if (press.start > time + ahead) break;
    if (hidden[press.hand]) continue;
    const map = states[press.hand];
    if (press.start <= time) {
      if (time < press.end) {
        map.set(press.button, { active: true, finger: press.finger, fingerHidden: press.fingerHidden });
      }
      continue;
    }
    const present = map.get(press.button);
    if (present !== undefined && 'active' in present) continue;
    const value = 1 - (press.start - time) / ahead;
    const before = present !== undefined && 'upcoming' in present ? present.upcoming : 0;
    if (value > before) {
      map.set(press.button, { upcoming: value, finger: press.finger, fingerHidden: press.fingerHidden });
    }
  }
  if (modes) {
    for (const hand of HANDS) {
      const map = states[hand];
      const active = [...map].filter(([, s]) => 'active' in s);
      for (const [button, state] of active) {
        for (const other of plan.duplicatesOf(hand, modes[hand], button)) {
          const present = map.get(other);
          if (present !== undefined && 'active' in present) continue;
          map.set(other, { duplicate: true, finger: state.finger });
        }
      }
    }
  }
  return states;
}
