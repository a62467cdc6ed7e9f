// One hand of the drawn instrument: its board with buttons or keys and their labels,
// cached as a picture per hand record, and over it the states of the moment (active,
// upcoming, duplicate), coloured by finger.
import type { ButtonState } from '../../model/button-states';
import { findMode } from '../../model/instrument';
import type { Button, Hand, Sound } from '../../model/types';
import { pixelRatioOf } from '../canvas';
import type { Context2D } from '../canvas';
import { boardGeometry, intersectRect, isPianoHand, keyRect } from './geometry';
import type { BoardGeometry, Flip } from './geometry';
import { buttonLabel, isDarkButton } from './labels';
import type { LabelMode, NameStyles } from './labels';
import { cachedLayer, copyLayer, layerKey } from '../layers';
import type { Layer, LayerCache } from '../layers';
import { drawBoard, drawFingerBadge, drawKey, drawLabel, drawRoundButton, keyLabelBox } from './primitives';
import { drawSprite } from '../sprites';
import { fingerColour, mixColour, roundRectPath } from '../theme';
import type { Rect, Theme } from '../theme';

export interface HandDrawOptions extends NameStyles {
  labels: LabelMode;
  theme: Theme;
  /** The mode whose sounds label the hand. */
  modeId: string;
  flip: Flip;
  /** Only the part inside it is drawn. */
  clip?: Rect | null | undefined;
}

/** Button id to its state at the moment; a button without one is idle. */
export type HandStates = ReadonlyMap<string, ButtonState>;

/** A round button's radius in units. */
const buttonRadius = 0.42;

const handCache: LayerCache = new WeakMap();

type Sounds = Readonly<Record<string, Sound>>;
const silence: Sounds = {};

function soundsOf(hand: Hand, modeId: string): Sounds {
  return findMode(hand, modeId)?.map ?? silence;
}

function soundOf(sounds: Sounds, id: string): Sound | undefined {
  return Object.hasOwn(sounds, id) ? sounds[id] : undefined;
}

/** The finger number to show for a state; none without a finger or when it is hidden. */
function shownFinger(state: ButtonState): number | null {
  const { finger } = state;
  if (typeof finger !== 'number' || !Number.isInteger(finger) || finger < 1) return null;
  return 'fingerHidden' in state && state.fingerHidden ? null : finger;
}

function stateText(state: ButtonState, sound: Sound | undefined, options: HandDrawOptions): string {
  if (options.labels === 'finger') return String(shownFinger(state) ?? '');
  if (options.labels === 'note') return buttonLabel(sound, options);
  return '';
}

/** Strength of an upcoming state, kept within 0 to 1. */
function strength(state: ButtonState): number {
  if (!('upcoming' in state)) return 0;
  const u = state.upcoming;
  return u > 0 ? Math.min(1, u) : 0;
}

/** Where a key's label and badge go: a black key's middle, a white key's free end. */
function keyLabelX(k: ReturnType<typeof keyRect>, black: boolean, unit: number): number {
  if (black) return k.x + k.w / 2;
  return k.front === k.x ? k.front + 0.55 * unit : k.front - 0.55 * unit;
}

function pianoKeysInOrder(hand: Hand): Button[] {
  return [...hand.buttons.filter((b) => b.shape !== 'black'), ...hand.buttons.filter((b) => b.shape === 'black')];
}

/** The hand without states, drawn once per board position, region, ratio, mode, flip and naming. */
export function handLayer(
  hand: Hand,
  board: Rect,
  options: HandDrawOptions,
  ratio: number,
  region: Rect,
): Layer | null {
  const g = boardGeometry(hand, board, options.flip);
  if (g === null) return null;
  const key = layerKey([
    board.x,
    board.y,
    board.w,
    board.h,
    region.x,
    region.y,
    region.w,
    region.h,
    ratio,
    options.modeId,
    options.flip.x,
    options.flip.y,
    options.labels,
    options.octaves,
    options.names ?? 'letters',
    options.chords ?? 'standard',
  ]);
  return cachedLayer(handCache, hand, key, region, ratio, (context) => drawPlainHand(context, hand, g, options));
}

function drawPlainHand(context: Context2D, hand: Hand, g: BoardGeometry, options: HandDrawOptions): void {
  const { theme } = options;
  const sounds = soundsOf(hand, options.modeId);
  const unit = g.unit;
  drawBoard(context, g, theme);

  if (isPianoHand(hand)) {
    for (const key of pianoKeysInOrder(hand)) {
      const black = key.shape === 'black';
      const cy = g.project(key).cy;
      const k = keyRect(g, key, cy, options.flip);
      drawKey(context, k, black, theme, null);
      if (options.labels === 'note') {
        const text = buttonLabel(soundOf(sounds, key.id), options);
        drawLabel(
          context,
          text,
          keyLabelX(k, black, unit),
          cy,
          unit,
          black ? theme.textOnEbony : theme.textOnPearl,
          keyLabelBox(k, black, unit),
        );
      }
    }
    return;
  }

  const r = buttonRadius * unit;
  for (const button of hand.buttons) {
    const sound = soundOf(sounds, button.id);
    const dark = isDarkButton(button, sound);
    const { cx, cy } = g.project(button);
    context.save();
    context.globalAlpha = sound === undefined ? 0.3 : 1;
    drawRoundButton(context, cx, cy, r, dark ? theme.ebony : theme.pearl, { shadow: 0.7 }, !dark);
    if (button.marker) {
      context.beginPath();
      context.arc(cx, cy, 0.62 * r, 0, 2 * Math.PI);
      context.lineWidth = Math.max(1, 0.1 * r);
      context.strokeStyle = dark ? 'rgba(255,255,255,0.35)' : theme.marker;
      context.stroke();
    }
    if (options.labels === 'note' && sound !== undefined) {
      drawLabel(context, buttonLabel(sound, options), cx, cy, unit, dark ? theme.textOnEbony : theme.textOnPearl, {
        maxWidth: 1.55 * r,
        maxHeight: 0.7 * unit,
      });
    }
    context.restore();
  }
}

/** One hand: its cached picture, then the states of the moment over it. */
/** Draws the hand's board from its cached picture, with no states. */
export function drawHand(context: Context2D, hand: Hand, board: Rect, options: HandDrawOptions): void {
  const ratio = pixelRatioOf(context);
  const region = options.clip ? intersectRect(board, options.clip) : board;
  if (region === null) return;
  const layer = handLayer(hand, board, options, ratio, region);
  if (layer !== null) copyLayer(context, layer, ratio);
}

/**
 * Draws the states of the moment over the hand's board (drawn by `drawHand`). They paint
 * nothing outside `stateReach` of the board.
 */
export function drawHandStates(
  context: Context2D,
  hand: Hand,
  states: HandStates | null | undefined,
  board: Rect,
  options: HandDrawOptions,
): void {
  if (!states || states.size === 0) return;
  const ratio = pixelRatioOf(context);
  const region = options.clip ? intersectRect(board, options.clip) : board;
  if (region === null) return;
  const g = boardGeometry(hand, board, options.flip);
  if (g === null) return;
  context.save();
  if (options.clip) {
    context.beginPath();
    context.rect(options.clip.x, options.clip.y, options.clip.w, options.clip.h);
    context.clip();
  }
  if (isPianoHand(hand))
    drawKeyStates(context, hand, states, g, options, handLayer(hand, board, options, ratio, region), ratio);
  else drawButtonStates(context, hand, states, g, options, soundsOf(hand, options.modeId));
  context.restore();
}

/**
 * How far beyond its board a hand's states may paint: a lit button's glow reaches 2.9 times
 * its face's radius from its centre, and a finger badge keeps at least its least size.
 */
export function stateReach(board: Rect, unit: number): Rect {
  const reach = 3 * buttonRadius * unit + 8;
  return { x: board.x - reach, y: board.y - reach, w: board.w + 2 * reach, h: board.h + 2 * reach };
}

function drawButtonStates(
  context: Context2D,
  hand: Hand,
  states: HandStates,
  g: BoardGeometry,
  options: HandDrawOptions,
  sounds: Sounds,
): void {
  const { theme } = options;
  const unit = g.unit;
  const r = buttonRadius * unit;
  const labelBox = { maxWidth: 1.55 * r, maxHeight: 0.7 * unit };
  for (const button of hand.buttons) {
    const state = states.get(button.id);
    if (state === undefined) continue;
    const { cx, cy } = g.project(button);
    const c = fingerColour(state.finger, theme);
    const finger = shownFinger(state);
    const sound = soundOf(sounds, button.id);
    context.save();
    if ('active' in state) {
      drawLitButton(context, cx, cy, 0.95 * r, c);
      drawLabel(context, stateText(state, sound, options), cx, cy, unit, '#ffffff', labelBox);
      if (options.labels !== 'finger' && finger !== null) {
        stampFingerBadge(context, finger, c, cx + 0.78 * r, cy - 0.78 * r, Math.max(0.46 * r, 5.5));
      }
    } else if ('duplicate' in state) {
      context.setLineDash([0.12 * unit, 0.09 * unit]);
      ring(context, cx, cy, 1.05 * r, 0.09 * unit, c);
    } else {
      const u = strength(state);
      context.globalAlpha = 0.3 + 0.7 * u;
      ring(context, cx, cy, 1.12 * r, (0.06 + 0.08 * u) * unit, c);
      if (options.labels === 'finger') {
        context.globalAlpha = 1;
        const colour = isDarkButton(button, sound) ? theme.textOnEbony : theme.textOnPearl;
        drawLabel(context, stateText(state, sound, options), cx, cy, unit, colour, labelBox);
      } else if (finger !== null) {
        context.globalAlpha = 0.35 + 0.65 * u;
        stampFingerBadge(context, finger, c, cx + 0.78 * r, cy - 0.78 * r, Math.max(0.4 * r, 4.5));
      }
    }
    context.restore();
  }
}

/** A pressed button in its finger colour, glowing in it. */
function drawLitButton(context: Context2D, cx: number, cy: number, radius: number, c: string): void {
  // The glow's blur reaches about one and a half times its length beyond the face.
  drawSprite(context, `lit|${c}|${radius}`, cx, cy, 2.9 * radius, (sprite) => {
    const face = [mixColour(c, '#ffffff', 0.55), c, mixColour(c, '#000000', 0.45)] as const;
    drawRoundButton(sprite, 0, 0, radius, face, { glow: c }, false);
  });
}

function stampFingerBadge(context: Context2D, finger: number, c: string, x: number, y: number, radius: number): void {
  drawSprite(context, `badge|${finger}|${c}|${radius}`, x, y, 1.2 * radius, (sprite) =>
    drawFingerBadge(sprite, finger, c, 0, 0, radius),
  );
}

function ring(context: Context2D, cx: number, cy: number, radius: number, width: number, colour: string): void {
  context.beginPath();
  context.arc(cx, cy, radius, 0, 2 * Math.PI);
  context.lineWidth = width;
  context.strokeStyle = colour;
  context.stroke();
}

/**
 * States of a piano keyboard. A lit white key paints over the black keys beside it, so
 * when any white key has a state every black key is put back from the hand's picture.
 */
export function drawKeyStates(
  context: Context2D,
  hand: Hand,
  states: HandStates,
  g: BoardGeometry,
  options: HandDrawOptions,
  layer: Layer | null,
  ratio: number,
): void {
  const { theme, flip } = options;
  const unit = g.unit;
  const sounds = soundsOf(hand, options.modeId);
  const anyWhite = hand.buttons.some((b) => b.shape !== 'black' && states.has(b.id));
  for (const key of pianoKeysInOrder(hand)) {
    const state = states.get(key.id);
    const black = key.shape === 'black';
    if (state === undefined && !(black && anyWhite)) continue;
    const cy = g.project(key).cy;
    const k = keyRect(g, key, cy, flip);
    const active = state !== undefined && 'active' in state;
    const c = fingerColour(state?.finger, theme);
    if (active) drawKey(context, k, black, theme, c);
    else if (black && anyWhite && layer !== null) repaintKey(context, k, layer, ratio);
    if (state === undefined) continue;

    const lx = keyLabelX(k, black, unit);
    context.save();
    if ('upcoming' in state) {
      const u = strength(state);
      const width = (0.06 + 0.08 * u) * unit;
      context.globalAlpha = 0.3 + 0.7 * u;
      context.lineWidth = width;
      context.strokeStyle = c;
      context.strokeRect(k.x + width / 2, k.y + width / 2, k.w - width, k.h - width);
      context.globalAlpha = 1;
    }
    const text = active || options.labels === 'finger' ? stateText(state, soundOf(sounds, key.id), options) : '';
    const colour = active ? '#ffffff' : black ? theme.textOnEbony : theme.textOnPearl;
    drawLabel(context, text, lx, cy, unit, colour, keyLabelBox(k, black, unit));
    const finger = shownFinger(state);
    if (active && options.labels !== 'finger' && finger !== null) {
      stampFingerBadge(context, finger, c, lx, cy, Math.min(0.3 * unit, 0.45 * k.w));
    }
    context.restore();
  }
}

/**
 * Puts a key back as the hand's picture shows it, within its rounded outline. The whole
 * picture is copied under the clip: the web view copies a whole picture faster than a part.
 */
function repaintKey(context: Context2D, k: Rect, layer: Layer, ratio: number): void {
  context.save();
  roundRectPath(context, k.x, k.y, k.w, k.h, 0.12 * Math.min(k.w, k.h));
  context.clip();
  copyLayer(context, layer, ratio);
  context.restore();
}
