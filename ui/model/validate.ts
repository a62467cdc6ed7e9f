// Checks that a piece can be played on its instrument. Reports findings instead of
// failing; only a piece that lacks the members the checks walk makes it throw. The
// reader has made every member of the wrong kind neutral (NaN, the empty text), so
// the checks here judge values only.
import type { EventId, IssueLevel, RegisterChange, UncheckedPiece, ValidationCode, ValidationIssue } from './documents';
import { HeldPresses } from './held-presses';
import { buttonSound, registersOf } from './instrument';
import { leftModeAt } from './piece';
import type { Hand, Register } from './types';

/** The findings in the order found: whole-piece checks first, then each event's. */
export function validatePiece(piece: UncheckedPiece): ValidationIssue[] {
  const { score, instrument } = piece;
  const issues: ValidationIssue[] = [];
  const report = (level: IssueLevel, code: ValidationCode, message: string, eventId?: EventId): void => {
    issues.push(eventId === undefined ? { level, code, message } : { level, code, message, eventId });
  };

  if (!(score.ppq > 0)) report('error', 'bad-ppq', 'ppq must be positive');

  for (const member of ['tempo', 'timeSignatures', 'expression'] as const) {
    if (score[member][0]?.tick !== 0) report('error', 'missing-start', `${member} must start at tick 0`);
  }

  // A tempo or metre without a meaningful length makes time stand still or run
  // backwards, and loops over beats and bars would never end: refused here.
  score.tempo.forEach((p, i) => {
    if (!Number.isFinite(p.tick) || !Number.isFinite(p.bpm) || p.bpm <= 0) {
      report('error', 'bad-tempo', `tempo entry ${i} needs a tick and a bpm above 0`);
    }
  });
  score.timeSignatures.forEach((s, i) => {
    if (!Number.isFinite(s.tick) || !Number.isFinite(s.num) || s.num < 1 || !Number.isFinite(s.den) || s.den <= 0) {
      report(
        'error',
        'bad-time-signature',
        `time signature entry ${i} needs a tick, a num of at least 1 and a den above 0`,
      );
    }
  });

  const leftModes = new Set(instrument.leftHand.modes.map((m) => m.id));
  for (const change of score.leftMode) {
    if (!leftModes.has(change.mode)) report('error', 'unknown-mode', `unknown left-hand mode "${change.mode}"`);
  }

  const registers = registersOf(instrument);
  const checkRegisters = (
    side: 'right' | 'left',
    list: readonly Register[],
    changes: readonly RegisterChange[] | undefined,
  ): void => {
    const ids = new Set(list.map((r) => r.id));
    for (const change of changes ?? []) {
      if (!ids.has(change.register)) {
        report('warning', 'unknown-register', `unknown ${side}-hand register "${change.register}"`);
      }
    }
  };
  checkRegisters('right', registers.right, score.registers?.right);
  checkRegisters('left', registers.left, score.registers?.left);

  const buttonIds = {
    R: new Set(instrument.rightHand.buttons.map((b) => b.id)),
    L: new Set(instrument.leftHand.buttons.map((b) => b.id)),
  };
  const hands = { R: instrument.rightHand, L: instrument.leftHand };
  const rightMode = instrument.rightHand.modes[0]?.id ?? '';
  // Per hand, each button's latest release.
  const pressEnds = { R: new Map<string, number>(), L: new Map<string, number>() };
  const held = { R: new HeldPresses(), L: new HeldPresses() };
  // Read when a hand is first pressed: a hand nobody presses needs no fingers.
  const fingers: Partial<Record<'R' | 'L', Fingers>> = {};
  let previousTick = -Infinity;

  for (const event of score.events) {
    const id = event.id;
    const tick = event.tick;
    if (tick < previousTick) report('error', 'unsorted', 'events must be sorted by tick', id);
    previousTick = tick;

    if (!(event.dur > 0)) report('error', 'bad-duration', 'duration must be positive', id);

    const letter = event.hand;
    if (letter !== 'R' && letter !== 'L') {
      report('error', 'bad-hand', `unknown hand "${letter}"`, id);
      continue;
    }
    const hand = hands[letter];
    const button = event.button;
    if (!buttonIds[letter].has(button)) {
      report('error', 'unknown-button', `button "${button}" does not exist`, id);
      continue;
    }

    const mode = letter === 'R' ? rightMode : leftModeAt(piece, tick);
    const sound = buttonSound(hand, mode, button);
    if (sound === undefined) {
      report('error', 'silent-button', `button "${button}" is silent in mode "${mode}"`, id);
    } else if (!samePitches(event.pitches, sound.pitches, id)) {
      report('error', 'pitch-mismatch', `pitches do not match button "${button}"`, id);
    }

    const finger = event.finger;
    const handFingers = (fingers[letter] ??= fingersOf(hand));
    if (finger === null) report('warning', 'missing-finger', 'finger is not set', id);
    else if (!handFingers.allowed.has(finger)) {
      report('error', 'bad-finger', `finger ${finger} is not available`, id);
    }

    const end = tick + event.dur;
    const ends = pressEnds[letter];
    const lastEnd = ends.get(button);
    if (lastEnd !== undefined && lastEnd > tick)
      report('error', 'button-overlap', `button "${button}" is pressed twice`, id);
    ends.set(button, lastEnd === undefined ? end : Math.max(lastEnd, end));

    const holding = held[letter];
    holding.releaseAt(tick);
    if (holding.count + 1 > handFingers.count) {
      report('error', 'too-many-buttons', 'more buttons than fingers', id);
    }
    if (finger !== null && holding.fingerHoldsOther(finger, button)) {
      report('error', 'finger-conflict', `finger ${finger} already holds another button`, id);
    }
    holding.add(button, finger, end);
  }
  return issues;
}

interface Fingers {
  /** The finger numbers a press may name (NaN, standing for an entry that was no number, is none). */
  allowed: ReadonlySet<number>;
  /** The length of the hand's list, as the limit of buttons held at once. */
  count: number;
}

function fingersOf(hand: Hand): Fingers {
  return { allowed: new Set(hand.fingers.filter((f) => !Number.isNaN(f))), count: hand.fingers.length };
}

/** Equal as ascending lists of numbers; the order in the file does not matter. */
function samePitches(event: readonly number[] | undefined, sound: readonly number[], id: EventId): boolean {
  if (event === undefined) throw new Error(`score: event ${id} has no list of pitches`);
  if (event.length !== sound.length) return false;
  // Most lists are already in order (a single note always is): compared without copies.
  const a = inOrder(event) ? event : [...event].sort(ascending);
  const b = inOrder(sound) ? sound : [...sound].sort(ascending);
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

const ascending = (a: number, b: number): number => a - b;

/** No entry above the next; a NaN, which equals nothing, fails the comparison either way. */
function inOrder(list: readonly number[]): boolean {
  for (let i = 1; i < list.length; i++) if (list[i - 1]! > list[i]!) return false;
  return true;
}
