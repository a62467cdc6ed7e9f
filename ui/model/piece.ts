// The operations on a whole piece that do not depend on how it was read, and the
// failure that reading reports.
import type { Piece, UncheckedPiece, ValidationIssue } from './documents';
import { matchBuiltIn } from './recognition';
import { lastAtOrBefore } from './tempo';
import type { Ticks } from './units';

/** The highest `formatVersion` this player reads. */
export const supportedFormatVersion = 1;

/** The reading failures, in the order in which reading can meet them. */
export const pieceErrorCodes = ['not-zip', 'missing-file', 'bad-json', 'not-velp', 'too-new', 'invalid'] as const;

export type PieceErrorCode = (typeof pieceErrorCodes)[number];

/** A reading failure that the shell shows through the message "error." + code. */
export class PieceError extends Error {
  readonly code: PieceErrorCode;
  /** For "invalid" the error-level findings; otherwise empty. */
  readonly issues: ValidationIssue[];

  constructor(code: PieceErrorCode, message: string, issues: ValidationIssue[] = []) {
    super(message);
    this.name = 'PieceError';
    this.code = code;
    this.issues = issues;
  }
}

/** The piece itself, then one piece per variant with the main manifest. */
export function pieceVersions(piece: Piece): Piece[] {
  const variants = piece.variants ?? [];
  return [piece, ...variants.map((v) => ({ manifest: piece.manifest, instrument: v.instrument, score: v.score }))];
}

/** The left-hand mode in force at a tick: the last change at or before it, else the hand's first mode. */
export function leftModeAt(piece: UncheckedPiece, tick: Ticks): string {
  const changes = piece.score.leftMode;
  const i = lastAtOrBefore(changes, tick, (c) => c.tick);
  if (i >= 0) return changes[i]!.mode;
  return piece.instrument.leftHand.modes[0]?.id ?? '';
}

/**
 * Puts the built-in instrument in place of a recognised one and moves every press to
 * the built-in's button of the same pitch. Changes the piece and its events in place.
 */
export function remapToBuiltIn(piece: UncheckedPiece): void {
  const match = matchBuiltIn(piece.instrument);
  // Thousands of presses share a few dozen buttons: each hand's button in each mode is carried over once.
  const carried = { R: new Map<string, Map<string, string>>(), L: new Map<string, Map<string, string>>() };
  for (const event of piece.score.events) {
    const hand = event.hand;
    if (hand !== 'R' && hand !== 'L') continue;
    // Modes are looked up while the file's own instrument is still the piece's.
    const mode = hand === 'R' ? 'main' : leftModeAt(piece, event.tick);
    let inMode = carried[hand].get(mode);
    if (inMode === undefined) {
      inMode = new Map();
      carried[hand].set(mode, inMode);
    }
    let button = inMode.get(event.button);
    if (button === undefined) {
      button = match.button(hand, mode, event.button);
      inMode.set(event.button, button);
    }
    event.button = button;
  }
  piece.instrument = match.instrument;
}
