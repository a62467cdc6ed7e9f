// Recognising a piece's instrument as one of the built-ins, and carrying its button
// ids over to the built-in's buttons.
import { builtInInstruments, isBuiltInId } from './builtins';
import type { BuiltInId } from './builtins';
import { buttonSound, buttonsWithPitch, familyOf, findMode } from './instrument';
import { compactJson, isRecord } from './json';
import type { Hand, Instrument } from './types';

export interface InstrumentMatch {
  instrument: Instrument;
  /** The button id to use for a press of `id` by `hand` in mode `modeId`. */
  button: (hand: string, modeId: string, id: string) => string;
}

/** The hand, after a check that it has what the signature walks (a caller may hand in anything). */
function checkedHand(instrument: Instrument, member: 'rightHand' | 'leftHand'): Hand {
  const hand: unknown = isRecord(instrument) ? instrument[member] : undefined;
  if (!isRecord(hand) || !Array.isArray(hand.buttons) || !Array.isArray(hand.modes)) {
    throw new TypeError(`instrument has no usable ${member}`);
  }
  if (!hand.modes.every((mode: unknown) => isRecord(mode) && mode.map !== undefined && mode.map !== null)) {
    throw new TypeError(`a mode of ${member} has no map`);
  }
  return instrument[member];
}

/**
 * The text that identifies an instrument's layout: the right hand's buttons and sounds,
 * the left hand's ids and Stradella sounds. Free-bass maps (modes with auxiliary rows on
 * the left) and everything descriptive stay out. Throws for an instrument without hands,
 * buttons, modes or maps.
 */
export function instrumentSignature(instrument: Instrument): string {
  const right = checkedHand(instrument, 'rightHand');
  const left = checkedHand(instrument, 'leftHand');
  return compactJson([
    right.buttons.map((b) => [b.id, b.x, b.y]),
    right.modes.map((m) => [m.id, m.map]),
    left.buttons.map((b) => b.id),
    left.modes.map((m) => [m.id, Object.hasOwn(m, 'auxiliaryRows') ? null : m.map]),
  ]);
}

// The built-ins never change, so each one's signature is made once.
const builtInSignatures = new Map<BuiltInId, string>();

function builtInSignature(id: BuiltInId): string {
  let signature = builtInSignatures.get(id);
  if (signature === undefined) {
    signature = instrumentSignature(builtInInstruments[id]());
    builtInSignatures.set(id, signature);
  }
  return signature;
}

function recognizeBySignature(id: unknown, signature: string): BuiltInId | undefined {
  const sameLayout = (candidate: BuiltInId): boolean => builtInSignature(candidate) === signature;
  if (isBuiltInId(id) && sameLayout(id)) return id;
  return (Object.keys(builtInInstruments) as BuiltInId[]).find(sameLayout);
}

/** The id of the built-in instrument with the same layout, if any. */
export function recognizeInstrument(instrument: Instrument): BuiltInId | undefined {
  return recognizeBySignature(instrument.id, instrumentSignature(instrument));
}

const handOf = (instrument: Instrument, letter: string): Hand =>
  letter === 'R' ? instrument.rightHand : instrument.leftHand;

/**
 * The instrument to use for a piece's instrument, and how to carry each press over:
 * a recognised instrument gives way to a freshly built built-in whose button of the
 * pressed pitch takes the press; otherwise the file's own instrument stays in use.
 */
export function matchBuiltIn(file: Instrument): InstrumentMatch {
  const recognised = recognizeInstrument(file);
  if (recognised === undefined) {
    return { instrument: { ...file, family: familyOf(file) }, button: (_hand, _mode, id) => id };
  }
  const builtIn = builtInInstruments[recognised]();
  return {
    instrument: builtIn,
    button(hand, modeId, id) {
      const own = buttonSound(handOf(file, hand), modeId, id);
      if (own === undefined || own.match !== 'exact') return id;
      const pitch = own.pitches[0];
      const target = handOf(builtIn, hand);
      if (buttonSound(target, modeId, id)?.pitches[0] === pitch) return id;
      if (pitch === undefined) return id;
      const auxiliary = new Set(findMode(target, modeId)?.auxiliaryRows ?? []);
      const candidates = buttonsWithPitch(target, modeId, pitch);
      // Rows that only repeat other rows are the last choice.
      const preferred = candidates.find((b) => !auxiliary.has(b.row)) ?? candidates[0];
      return preferred?.id ?? id;
    },
  };
}
