// The A–B loop over whole bars and its dialog: one button (and the key L) that picks,
// confirms or clears the loop depending on where the learner stands. Pure: bars in,
// bars out; the shell turns the effects into seeks and the engine's loop in seconds.

/** The loop in bars counted from 1; `to` is absent while the end is pending. */
export interface BarLoop {
  readonly from: number;
  readonly to?: number;
}

export interface CompleteLoop {
  readonly from: number;
  readonly to: number;
}

export type LoopStep = 'from' | 'to';

/** The open loop dialog: which end is being picked, the bar, and the bar field's text. */
export interface LoopDialog {
  readonly step: LoopStep;
  readonly bar: number;
  readonly text: string;
}

export interface LoopState {
  readonly loop?: BarLoop;
  readonly dialog?: LoopDialog;
  /** The last confirmed loop; it proposes the bars of the next one. */
  readonly last?: CompleteLoop;
}

export type LoopEffect =
  /** Go to the start of this bar. */
  | { readonly kind: 'seekBar'; readonly bar: number }
  /** Give the engine this loop, or none. */
  | { readonly kind: 'setLoop'; readonly loop: CompleteLoop | undefined };

export interface LoopResult {
  readonly state: LoopState;
  readonly effects: readonly LoopEffect[];
}

/** What `loopAction` needs to know of the player. */
export interface LoopContext {
  /** The engine plays or a countdown runs. */
  readonly active: boolean;
  /** The bar at the engine's position. */
  readonly current: number;
  readonly lastBar: number;
}

export const noLoop: LoopState = {};

export const isComplete = (loop: BarLoop | undefined): loop is CompleteLoop => loop?.to !== undefined;

export function pickLoopBar(state: LoopState, step: LoopStep, bar: number): LoopResult {
  return { state: { ...state, dialog: { step, bar, text: String(bar) } }, effects: [{ kind: 'seekBar', bar }] };
}

export function proposeLoopEnd(state: LoopState, from: number, lastBar: number): LoopResult {
  const to = state.last !== undefined && state.last.to >= from ? state.last.to : Math.min(lastBar, from + 3);
  return pickLoopBar(state, 'to', to);
}

export function confirmLoop(state: LoopState, from: number, to: number): LoopResult {
  const loop = { from, to };
  return { state: { loop, last: loop }, effects: [{ kind: 'setLoop', loop }] };
}

export function cancelLoopDialog(state: LoopState): LoopResult {
  return { state: { last: state.last }, effects: [] };
}

/** The loop button, the key L, Enter in the bar field and the dialog's primary button. */
export function loopAction(state: LoopState, { active, current, lastBar }: LoopContext): LoopResult {
  const { loop, dialog } = state;
  if (dialog?.step === 'from') return proposeLoopEnd({ ...state, loop: { from: dialog.bar } }, dialog.bar, lastBar);
  if (dialog?.step === 'to' && loop !== undefined) return confirmLoop(state, loop.from, dialog.bar);
  if (isComplete(loop)) return { state: { last: state.last }, effects: [{ kind: 'setLoop', loop: undefined }] };
  if (loop !== undefined) {
    if (active) return confirmLoop(state, Math.min(current, loop.from), Math.max(current, loop.from));
    return proposeLoopEnd(state, loop.from, lastBar);
  }
  if (active) return { state: { ...state, loop: { from: current } }, effects: [] };
  return pickLoopBar(state, 'from', state.last?.from ?? current);
}

/** The lowest bar the dialog offers: 1 for the start, the pending start for the end. */
export function lowestBar(state: LoopState): number {
  return state.dialog?.step === 'to' ? (state.loop?.from ?? 1) : 1;
}

/** An edit of the bar field: a whole bar within reach picks it, anything else only changes the text. */
export function editLoopText(state: LoopState, text: string, lastBar: number): LoopResult {
  const dialog = state.dialog;
  if (dialog === undefined) return { state, effects: [] };
  if (/^\d+$/.test(text)) {
    const bar = Number(text);
    if (bar >= lowestBar(state) && bar <= lastBar) return pickLoopBar(state, dialog.step, bar);
  }
  return { state: { ...state, dialog: { ...dialog, text } }, effects: [] };
}

/** Leaving the bar field shows the bar again. */
export function settleLoopText(state: LoopState): LoopState {
  const dialog = state.dialog;
  return dialog === undefined ? state : { ...state, dialog: { ...dialog, text: String(dialog.bar) } };
}

/** The bars the seek bar marks: the dialog's choice while it is open, else a complete loop. */
export function loopMarks(state: LoopState): CompleteLoop | undefined {
  const { loop, dialog } = state;
  if (dialog !== undefined)
    return { from: dialog.step === 'to' ? (loop?.from ?? dialog.bar) : dialog.bar, to: dialog.bar };
  return isComplete(loop) ? loop : undefined;
}

/** The loop button's label: "A–B", "5–?" while the end is pending, "4–7" when complete. */
export function loopLabel(loop: BarLoop | undefined): string {
  if (loop === undefined) return 'A–B';
  return `${loop.from}–${loop.to ?? '?'}`;
}

/** The drag offset of the loop dialog, in CSS pixels. */
export interface Offset {
  readonly x: number;
  readonly y: number;
}

export interface Box {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

/**
 * The drag offset after the pointer moved by (dx, dy) from where it went down: the
 * movement is kept within what leaves the dialog (its box at the start) inside the window.
 */
export function dragOffset(
  start: Offset,
  box: Box,
  window: { readonly width: number; readonly height: number },
  dx: number,
  dy: number,
): Offset {
  const within = (v: number, low: number, high: number) => Math.max(low, Math.min(high, v));
  return {
    x: start.x + within(dx, -box.left, window.width - box.right),
    y: start.y + within(dy, -box.top, window.height - box.bottom),
  };
}
