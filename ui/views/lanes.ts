// The lanes of notes ahead: the next seconds of the piece as bars travelling towards the
// instrument, one lane per hand. Drawn before the instrument, which covers the lanes where
// they pass under its cases. Nothing is cached: a frame costs one search and one pass over
// the presses of the window.
import { buttonSound } from '../model/instrument';
import type { Press } from '../model/plan';
import type { Button, Hand, HandLetter, Instrument } from '../model/types';
import type { Context2D } from './canvas';
import { linearGradient } from './canvas';
import type { View } from './geometry';
import { buttonLabel } from './labels';
import type { LabelMode, NameStyles } from './labels';
import { barSpan, firstPressFrom, laneLayout } from './lane-layout';
import type { Lane } from './lane-layout';
import { roundRectPath } from './theme';
import type { Rect } from './theme';

export interface LaneOptions extends NameStyles {
  view: View;
  labels: LabelMode;
  hidden: { R: boolean; L: boolean };
  /** Seconds shown ahead. */
  window: number;
  /** The longest press of the plan, in seconds. */
  maxPress: number;
  /** The left-hand mode in force at a time in seconds. */
  leftModeAt(seconds: number): string;
}

/** Red, green and blue of each hand's lane. */
export const laneColours: Readonly<Record<HandLetter, string>> = { R: '61, 143, 224', L: '240, 160, 32' };

const laneFont = 'system-ui, sans-serif';

const buttonIndex = new WeakMap<Hand, Map<string, Button>>();

function buttonById(hand: Hand, id: string): Button | undefined {
  let index = buttonIndex.get(hand);
  if (index === undefined) {
    index = new Map(hand.buttons.map((b) => [b.id, b]));
    buttonIndex.set(hand, index);
  }
  return index.get(id);
}

function pressLabel(press: Press, hand: Hand, lane: Lane, options: LaneOptions): string {
  if (options.labels === 'finger') {
    const { finger } = press;
    return typeof finger === 'number' && Number.isInteger(finger) && finger >= 1 && !press.fingerHidden ? String(finger) : '';
  }
  if (options.labels !== 'note') return '';
  const mode = lane.hand === 'L' ? options.leftModeAt(press.start) : (hand.modes[0]?.id ?? '');
  return buttonLabel(buttonSound(hand, mode, press.button), options);
}

/**
 * Draws both hands' lanes for the instrument fitted into `area`, bounded by `full`, the
 * stage's free rectangle. `presses` are the plan's, sorted by start.
 */
export function drawLanes(
  context: Context2D,
  instrument: Instrument,
  presses: readonly Press[],
  position: number,
  area: Rect,
  full: Rect,
  options: LaneOptions,
): void {
  const { window } = options;
  if (!(window > 0) || !Number.isFinite(window) || !Number.isFinite(position)) return;
  const maxPress = Number.isFinite(options.maxPress) ? Math.max(0, options.maxPress) : 0;
  for (const lane of laneLayout(instrument, area, full, options.view)) {
    if (options.hidden[lane.hand]) continue;
    const hand = lane.hand === 'R' ? instrument.rightHand : instrument.leftHand;
    const colour = laneColours[lane.hand];
    const { start: b, end, direction, length, thickness: t, caseRect } = lane;
    context.save();

    context.fillStyle = linearGradient(context, b, 0, end, 0, [
      [0, `rgba(${colour}, 0.10)`],
      [1, `rgba(${colour}, 0)`],
    ]);
    context.fillRect(Math.min(b, end), caseRect.y, length, caseRect.h);
    context.fillStyle = `rgba(${colour}, 0.55)`;
    context.fillRect(direction < 0 ? b - 2 : b, caseRect.y, 2, caseRect.h);

    context.beginPath();
    context.rect(Math.min(b, end), full.y, length, full.h);
    context.clip();
    context.font = `600 ${lane.fontSize}px ${laneFont}`;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    const sounding = `rgba(${colour}, 0.95)`;
    const waiting = `rgba(${colour}, 0.7)`;

    for (let i = firstPressFrom(presses, position - maxPress); i < presses.length; i++) {
      const press = presses[i]!;
      if (!(press.start <= position + window)) break;
      if (press.hand !== lane.hand || !(press.end > position)) continue;
      const button = buttonById(hand, press.button);
      if (button === undefined) continue;
      const y = lane.board.project(button).cy;
      const bar = barSpan(lane, window, press.start, press.end, position);
      if (!Number.isFinite(y) || !Number.isFinite(bar.x)) continue;
      context.fillStyle = press.start <= position ? sounding : waiting;
      roundRectPath(context, bar.x, y - t / 2, bar.length, t, Math.min(t / 2, 5));
      context.fill();

      const text = pressLabel(press, hand, lane, options);
      if (text === '') continue;
      const w = context.measureText(text).width;
      if (bar.length < w + 6) continue;
      context.fillStyle = '#fff';
      const x = direction < 0 ? bar.x + bar.length - w / 2 - 4 : bar.x + w / 2 + 4;
      context.fillText(text, x, y + 0.5);
    }
    context.restore();
  }
}
