// The whole drawn instrument for one frame: the body and both hands from their cached
// pictures, and the button states of the moment over them.
import type { ButtonStates } from '../../model/button-states';
import type { HandLetter, Instrument } from '../../model/types';
import { bodyLayer } from './body';
import { pixelRatioOf } from '../canvas';
import type { Context2D } from '../canvas';
import { handFlip, instrumentGeometry, intersectRect } from './geometry';
import type { InstrumentGeometry, View } from './geometry';
import { drawHand, drawHandStates, stateReach } from './hand';
import type { HandDrawOptions, HandStates } from './hand';
import type { LabelMode, NameStyles } from './labels';
import { copyLayer } from '../layers';
import { theme } from '../theme';
import type { Rect } from '../theme';

export interface InstrumentDrawOptions extends NameStyles {
  labels: LabelMode;
  view: View;
  /** The left-hand mode in force. */
  leftMode: string;
  /** Only the part of the instrument inside it is drawn. */
  clip?: Rect | null | undefined;
}

/**
 * Draws the instrument fitted into `rect`. Both hands are always drawn; a hand the user
 * hides simply has no states.
 */
export function drawInstrument(
  context: Context2D,
  instrument: Instrument,
  states: ButtonStates | null | undefined,
  rect: Rect,
  options: InstrumentDrawOptions,
): void {
  drawInstrumentBoards(context, instrument, rect, options);
  for (const hand of handLetters) drawInstrumentStates(context, instrument, hand, states?.[hand], rect, options);
}

/** The instrument without states: its body and both boards, from their cached pictures. */
export function drawInstrumentBoards(
  context: Context2D,
  instrument: Instrument,
  rect: Rect,
  options: InstrumentDrawOptions,
): void {
  const ratio = pixelRatioOf(context);
  const region = options.clip ? intersectRect(rect, options.clip) : rect;
  if (region === null) return;
  const g = instrumentGeometry(instrument.rightHand, instrument.leftHand, rect, options.view);
  if (g === null) return;
  const body = bodyLayer(instrument, rect, options.view, ratio, region);
  if (body !== null) copyLayer(context, body, ratio);
  for (const hand of handLetters) {
    const { record, board, options: handOptions } = handPart(instrument, hand, g, options);
    drawHand(context, record, board, handOptions);
  }
}

/** One hand's states over its board; they paint nothing outside `statesRegion`. */
export function drawInstrumentStates(
  context: Context2D,
  instrument: Instrument,
  hand: HandLetter,
  states: HandStates | null | undefined,
  rect: Rect,
  options: InstrumentDrawOptions,
): void {
  const g = instrumentGeometry(instrument.rightHand, instrument.leftHand, rect, options.view);
  if (g === null) return;
  const { record, board, options: handOptions } = handPart(instrument, hand, g, options);
  drawHandStates(context, record, states, board, handOptions);
}

/** Where one hand's states may paint, within the clip; none where they cannot show. */
export function statesRegion(
  instrument: Instrument,
  hand: HandLetter,
  rect: Rect,
  options: InstrumentDrawOptions,
): Rect | null {
  const g = instrumentGeometry(instrument.rightHand, instrument.leftHand, rect, options.view);
  if (g === null) return null;
  const reach = stateReach(hand === 'R' ? g.right : g.left, g.unit);
  return options.clip ? intersectRect(reach, options.clip) : reach;
}

const handLetters: readonly HandLetter[] = ['R', 'L'];

function handPart(instrument: Instrument, hand: HandLetter, g: InstrumentGeometry, options: InstrumentDrawOptions) {
  const right = hand === 'R';
  const handOptions: HandDrawOptions = {
    labels: options.labels,
    octaves: options.octaves,
    names: options.names,
    chords: options.chords,
    theme,
    clip: options.clip,
    modeId: right ? (instrument.rightHand.modes[0]?.id ?? '') : options.leftMode,
    flip: handFlip(hand, options.view),
  };
  return {
    record: right ? instrument.rightHand : instrument.leftHand,
    board: right ? g.right : g.left,
    options: handOptions,
  };
}
