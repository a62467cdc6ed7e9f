import { describe, expect, it } from 'vitest';

import {
  type LoopContext,
  type LoopState,
  cancelLoopDialog,
  dragOffset,
  editLoopText,
  loopAction,
  loopLabel,
  loopMarks,
  lowestBar,
  noLoop,
  pickLoopBar,
  settleLoopText,
} from './loop-machine';

const paused = (current: number, lastBar = 12): LoopContext => ({ active: false, current, lastBar });
const active = (current: number, lastBar = 12): LoopContext => ({ active: true, current, lastBar });
const dialog = (step: 'from' | 'to', bar: number) => ({ step, bar, text: String(bar) });

describe('loop states', () => {
  it.each<[string, LoopState, LoopContext, LoopState, unknown[]]>([
    [
      'no loop, L while paused: picking the start at the current bar',
      noLoop,
      paused(5),
      { dialog: dialog('from', 5) },
      [{ kind: 'seekBar', bar: 5 }],
    ],
    [
      'no loop, L while paused after an earlier loop: picking the start at its start',
      { last: { from: 3, to: 6 } },
      paused(9),
      { last: { from: 3, to: 6 }, dialog: dialog('from', 3) },
      [{ kind: 'seekBar', bar: 3 }],
    ],
    ['no loop, L while playing: pending from the current bar', noLoop, active(7), { loop: { from: 7 } }, []],
    [
      'picking the start, L: picking the end at the proposed bar',
      { dialog: dialog('from', 5) },
      paused(5),
      { loop: { from: 5 }, dialog: dialog('to', 8) },
      [{ kind: 'seekBar', bar: 8 }],
    ],
    [
      'picking the end, L: complete',
      { loop: { from: 5 }, dialog: dialog('to', 8) },
      paused(8),
      { loop: { from: 5, to: 8 }, last: { from: 5, to: 8 } },
      [{ kind: 'setLoop', loop: { from: 5, to: 8 } }],
    ],
    [
      'pending, L while playing: complete with the bars in order',
      { loop: { from: 7 } },
      active(4),
      { loop: { from: 4, to: 7 }, last: { from: 4, to: 7 } },
      [{ kind: 'setLoop', loop: { from: 4, to: 7 } }],
    ],
    [
      'pending, L while paused: picking the end at the proposed bar',
      { loop: { from: 2 } },
      paused(9),
      { loop: { from: 2 }, dialog: dialog('to', 5) },
      [{ kind: 'seekBar', bar: 5 }],
    ],
    [
      'complete, L: no loop, the engine loop removed',
      { loop: { from: 4, to: 7 }, last: { from: 4, to: 7 } },
      active(5),
      { last: { from: 4, to: 7 } },
      [{ kind: 'setLoop', loop: undefined }],
    ],
  ])('%s', (_name, from, context, to, effects) => {
    expect(loopAction(from, context)).toEqual({ state: to, effects });
  });

  it.each<[string, LoopState]>([
    ['picking the start', { dialog: dialog('from', 3) }],
    ['picking the end', { loop: { from: 3 }, dialog: dialog('to', 5) }],
  ])('%s: a slider move picks that bar and moves there; Cancel leaves no loop', (_name, state) => {
    const step = state.dialog!.step;
    expect(pickLoopBar(state, step, 6)).toEqual({
      state: { ...state, dialog: dialog(step, 6) },
      effects: [{ kind: 'seekBar', bar: 6 }],
    });
    expect(cancelLoopDialog({ ...state, last: { from: 1, to: 2 } })).toEqual({
      state: { last: { from: 1, to: 2 } },
      effects: [],
    });
  });

  it('plays 5 to 6 in a six-bar piece paused in bar 5: L, Next, Start loop', () => {
    let { state } = loopAction(noLoop, paused(5, 6));
    expect(state.dialog).toEqual(dialog('from', 5));
    ({ state } = loopAction(state, paused(5, 6)));
    expect(state.dialog).toEqual(dialog('to', 6));
    ({ state } = loopAction(state, paused(6, 6)));
    expect(state).toEqual({ loop: { from: 5, to: 6 }, last: { from: 5, to: 6 } });
  });

  it('proposes the last loop again after it was removed, and a later start its own end', () => {
    const removed: LoopState = { last: { from: 3, to: 6 } };
    let { state } = loopAction(removed, paused(9));
    expect(state.dialog).toEqual(dialog('from', 3));
    expect(loopAction(state, paused(3)).state.dialog).toEqual(dialog('to', 6));
    ({ state } = pickLoopBar(state, 'from', 7));
    expect(loopAction(state, paused(7)).state.dialog).toEqual(dialog('to', 10));
    expect(loopAction({ ...state, dialog: dialog('from', 11) }, paused(11)).state.dialog).toEqual(dialog('to', 12));
  });

  it('keeps a pending start across a pause; the end dialog starts no lower than it', () => {
    const { state } = loopAction({ loop: { from: 8 } }, paused(10));
    expect(state.dialog).toEqual(dialog('to', 11));
    expect(lowestBar(state)).toBe(8);
    expect(lowestBar({ dialog: dialog('from', 4) })).toBe(1);
  });
});

describe('the bar field', () => {
  const open: LoopState = { dialog: dialog('from', 4) };

  it.each(['0', '13', '', '2.5', '-1', 'x3'])('leaves the bar at %j and keeps the text', (text) => {
    expect(editLoopText(open, text, 12)).toEqual({ state: { dialog: { step: 'from', bar: 4, text } }, effects: [] });
  });

  it('picks a whole bar within reach, and shows the bar again on leaving', () => {
    expect(editLoopText(open, '9', 12)).toEqual({
      state: { dialog: dialog('from', 9) },
      effects: [{ kind: 'seekBar', bar: 9 }],
    });
    expect(settleLoopText({ dialog: { step: 'from', bar: 4, text: '2.' } })).toEqual(open);
  });

  it.each<[string, LoopState, LoopState]>([
    ['start', open, { loop: { from: 12 }, dialog: dialog('to', 12) }],
    ['end', { loop: { from: 5 }, dialog: dialog('to', 8) }, { loop: { from: 5, to: 12 }, last: { from: 5, to: 12 } }],
  ])('takes the last bar, 12, as the %s, and none past it; Enter goes on from it', (_name, state, confirmed) => {
    expect(editLoopText(state, '13', 12).effects).toEqual([]);
    const typed = editLoopText(state, '12', 12);
    expect(typed.effects).toEqual([{ kind: 'seekBar', bar: 12 }]);
    expect(loopAction(typed.state, paused(12)).state).toEqual(confirmed);
  });

  it('takes no bar under the pending start at the end step', () => {
    const end: LoopState = { loop: { from: 5 }, dialog: dialog('to', 8) };
    expect(editLoopText(end, '4', 12).effects).toEqual([]);
    expect(editLoopText(end, '5', 12).state.dialog).toEqual(dialog('to', 5));
  });
});

describe('what the controls show of the loop', () => {
  it("marks the dialog's choice while it is open, else a complete loop, else nothing", () => {
    expect(loopMarks({ dialog: dialog('from', 4) })).toEqual({ from: 4, to: 4 });
    expect(loopMarks({ loop: { from: 2 }, dialog: dialog('to', 6) })).toEqual({ from: 2, to: 6 });
    expect(loopMarks({ loop: { from: 2, to: 3 } })).toEqual({ from: 2, to: 3 });
    expect(loopMarks({ loop: { from: 2 } })).toBeUndefined();
    expect(loopMarks(noLoop)).toBeUndefined();
  });

  it('labels the button with en dashes', () => {
    expect([undefined, { from: 5 }, { from: 4, to: 7 }].map(loopLabel)).toEqual(['A–B', '5–?', '4–7']);
  });
});

describe('dragging the loop dialog', () => {
  const box = { left: 100, top: 300, right: 500, bottom: 450 };
  const window = { width: 1280, height: 800 };

  it('follows the pointer from the offset it started at', () => {
    expect(dragOffset({ x: 10, y: -20 }, box, window, 30, -40)).toEqual({ x: 40, y: -60 });
  });

  it('keeps the dialog inside the window', () => {
    expect(dragOffset({ x: 0, y: 0 }, box, window, -500, -500)).toEqual({ x: -100, y: -300 });
    expect(dragOffset({ x: 0, y: 0 }, box, window, 2000, 2000)).toEqual({ x: 780, y: 350 });
  });
});
