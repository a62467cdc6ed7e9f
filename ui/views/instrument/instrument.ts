// The whole drawn instrument for one frame: the body and both hands from their cached
// pictures, and the button states of the moment over them.
import type { ButtonStates } from '../../model/button-states';
import type { Instrument } from '../../model/types';
import { bodyLayer } from './body';
import { pixelRatioOf } from '../canvas';
import type { Context2D } from '../canvas';
import { handFlip, instrumentGeometry, intersectRect } from './geometry';
import type { View } from './geometry';
import { drawHand } from './hand';
import type { HandDrawOptions } from './hand';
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
  const ratio = pixelRatioOf(context);
  const region = options.clip ? intersectRect(rect, options.clip) : rect;
  if (region === null) return;
  const g = instrumentGeometry(instrument.rightHand, instrument.leftHand, rect, options.view);
  if (g === null) return;
  const body = bodyLayer(instrument, rect, options.view, ratio, region);
  if (body !== null) copyLayer(context, body, ratio);

  const shared: Omit<HandDrawOptions, 'modeId' | 'flip'> = {
    labels: options.labels,
    octaves: options.octaves,
    names: options.names,
    chords: options.chords,
    theme,
    clip: options.clip,
  };
  drawHand(context, instrument.rightHand, states?.R, g.right, {
    ...shared,
    modeId: instrument.rightHand.modes[0]?.id ?? '',
    flip: handFlip('R', options.view),
  });
  drawHand(context, instrument.leftHand, states?.L, g.left, {
    ...shared,
    modeId: options.leftMode,
    flip: handFlip('L', options.view),
  });
}
