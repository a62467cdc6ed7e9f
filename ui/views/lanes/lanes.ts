// The lanes of notes ahead: the next seconds of the piece as bars travelling towards the
// instrument, one lane per hand. Drawn before the instrument, which covers the lanes where
// they pass under its cases. A frame costs one search and one pass over the presses of the
// window, and one copy of the lanes' backgrounds: their gradients cost more than all the
// bars together where the canvas draws in software (as in the program's web view), so they
// are drawn once into a picture that hangs on the instrument record, like its body. The bars'
// labels are stamped from small pictures for the same reason.
import { buttonSound } from '../../model/instrument';
import type { Press } from '../../model/plan';
import type { Button, Hand, HandLetter, Instrument } from '../../model/types';
import type { PieceSeconds } from '../../model/units';
import type { Context2D } from '../canvas';
import { linearGradient, pixelRatioOf, textWidth } from '../canvas';
import { type View, buttonLabel, type LabelMode, type NameStyles } from '../instrument';
import { barSpan, firstPressFrom, laneLayout, laneRegion } from './lane-layout';
import type { Lane } from './lane-layout';
import { cachedLayer, copyLayer, copyLayerPart, layerKey } from '../layers';
import type { LayerCache } from '../layers';
import { drawSprite } from '../sprites';
import { roundRectPath } from '../theme';
import type { Rect } from '../theme';

export interface LaneOptions extends NameStyles {
  view: View;
  labels: LabelMode;
  hidden: { R: boolean; L: boolean };
  /** Seconds shown ahead. */
  window: PieceSeconds;
  /** The longest press of the plan. */
  maxPress: PieceSeconds;
  /** The left-hand mode in force at a time. */
  leftModeAt(time: PieceSeconds): string;
  /** Only this hand's lane is drawn, as it looks among all the shown ones. */
  only?: HandLetter | undefined;
}

/** Red, green and blue of each hand's lane. */
export const laneColours: Readonly<Record<HandLetter, string>> = { R: '61, 143, 224', L: '240, 160, 32' };

const laneFont = 'system-ui, sans-serif';

const backdropCache: LayerCache = new WeakMap();

/** Where a lane's background lies: from the board edge to the stage edge, over its case's height. */
function backdropRect(lane: Lane): Rect {
  return { x: Math.min(lane.start, lane.end), y: lane.caseRect.y, w: lane.length, h: lane.caseRect.h };
}

/** Each lane's background fading away from the instrument, and its now line beside the board. */
function drawBackdrops(context: Context2D, lanes: readonly Lane[]): void {
  for (const lane of lanes) {
    const colour = laneColours[lane.hand];
    const { start: b, end, direction, caseRect } = lane;
    context.fillStyle = linearGradient(context, b, 0, end, 0, [
      [0, `rgba(${colour}, 0.10)`],
      [1, `rgba(${colour}, 0)`],
    ]);
    const back = backdropRect(lane);
    context.fillRect(back.x, back.y, back.w, back.h);
    context.fillStyle = `rgba(${colour}, 0.55)`;
    context.fillRect(direction < 0 ? b - 2 : b, caseRect.y, 2, caseRect.h);
  }
}

function copyBackdrops(
  context: Context2D,
  instrument: Instrument,
  lanes: readonly Lane[],
  area: Rect,
  full: Rect,
  options: LaneOptions,
): void {
  const boxes = lanes.map(backdropRect);
  const x = Math.min(...boxes.map((r) => r.x));
  const y = Math.min(...boxes.map((r) => r.y));
  const region = {
    x,
    y,
    w: Math.max(...boxes.map((r) => r.x + r.w)) - x,
    h: Math.max(...boxes.map((r) => r.y + r.h)) - y,
  };
  const ratio = pixelRatioOf(context);
  const key = layerKey([
    area.x,
    area.y,
    area.w,
    area.h,
    full.x,
    full.y,
    full.w,
    full.h,
    ratio,
    options.view,
    lanes.map((l) => l.hand).join(''),
  ]);
  const layer = cachedLayer(backdropCache, instrument, key, region, ratio, (c) => drawBackdrops(c, lanes));
  if (layer === null) return;
  if (options.only === undefined) copyLayer(context, layer, ratio);
  else
    for (const lane of lanes) if (lane.hand === options.only) copyLayerPart(context, layer, ratio, backdropRect(lane));
}

const buttonIndex = new WeakMap<Hand, Map<string, Button>>();

function buttonById(hand: Hand, id: string): Button | undefined {
  let index = buttonIndex.get(hand);
  if (index === undefined) {
    index = new Map(hand.buttons.map((b) => [b.id, b]));
    buttonIndex.set(hand, index);
  }
  return index.get(id);
}

/** A bar's label in white, centred at (x, y), stamped from a copy: the same few recur on every frame. */
function stampLabel(context: Context2D, text: string, size: number, width: number, x: number, y: number): void {
  drawSprite(context, `lane|${size}|${text}`, x, y, Math.max(width / 2, size) + 2, (sprite) => {
    sprite.font = `600 ${size}px ${laneFont}`;
    sprite.textAlign = 'center';
    sprite.textBaseline = 'middle';
    sprite.fillStyle = '#fff';
    sprite.fillText(text, 0, 0);
  });
}

function pressLabel(press: Press, hand: Hand, lane: Lane, options: LaneOptions): string {
  if (options.labels === 'finger') {
    const { finger } = press;
    return typeof finger === 'number' && Number.isInteger(finger) && finger >= 1 && !press.fingerHidden
      ? String(finger)
      : '';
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
  position: PieceSeconds,
  area: Rect,
  full: Rect,
  options: LaneOptions,
): void {
  const { window } = options;
  if (!(window > 0) || !Number.isFinite(window) || !Number.isFinite(position)) return;
  const maxPress = Number.isFinite(options.maxPress) ? Math.max(0, options.maxPress) : 0;
  const lanes = laneLayout(instrument, area, full, options.view).filter((lane) => !options.hidden[lane.hand]);
  if (lanes.length === 0) return;
  copyBackdrops(context, instrument, lanes, area, full, options);
  for (const lane of lanes) {
    if (options.only !== undefined && lane.hand !== options.only) continue;
    const hand = lane.hand === 'R' ? instrument.rightHand : instrument.leftHand;
    const colour = laneColours[lane.hand];
    const { direction, thickness: t } = lane;
    context.save();
    const region = laneRegion(lane, full);
    context.beginPath();
    context.rect(region.x, region.y, region.w, region.h);
    context.clip();
    const font = `600 ${lane.fontSize}px ${laneFont}`;
    context.font = font;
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
      const w = textWidth(context, font, text);
      if (bar.length < w + 6) continue;
      const x = direction < 0 ? bar.x + bar.length - w / 2 - 4 : bar.x + w / 2 + 4;
      stampLabel(context, text, lane.fontSize, w, x, y + 0.5);
    }
    context.restore();
  }
}
