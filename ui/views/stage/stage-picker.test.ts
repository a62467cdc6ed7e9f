import { describe, expect, it } from 'vitest';
import type { Rect } from '../theme';
import { dragPicker, pickerFrame, pressPicker, type PickerContext } from './stage-picker';

const inst: Rect = { x: 100, y: 50, w: 800, h: 400 };
const context: PickerContext = { inst, aspect: 2, current: { x: 0.5, y: 0.5, w: 0.4 } };

describe('the zoom-area picker', () => {
  it('shows the frame of the area in the stage pixels', () => {
    expect(pickerFrame(context)).toEqual({ x: 340, y: 170, w: 320, h: 160 });
  });

  it('keeps the grip of a press inside the frame while it moves', () => {
    // 60 px right of and 20 px above the frame's centre (500, 250).
    const { drag, live } = pressPicker(context, { x: 560, y: 230 }, false);
    expect(drag).toEqual({ mode: 'move', dx: 60, dy: -20, w: 0.4 });
    expect(live).toEqual({ x: 0.5, y: 0.5, w: 0.4 });
    // Moved 80 px right and 40 px down: the centre follows by as much.
    const moved = dragPicker(context, drag, live, { x: 640, y: 270 });
    expect(moved.x).toBeCloseTo(0.6, 12);
    expect(moved.y).toBeCloseTo(0.6, 12);
    expect(moved.w).toBe(0.4);
  });

  it('moves the centre to a press outside the frame at once', () => {
    const { drag, live } = pressPicker(context, { x: 260, y: 100 }, false);
    expect(drag).toEqual({ mode: 'move', dx: 0, dy: 0, w: 0.4 });
    // (260 − 100) / 800 = 0.2; y 0.125 is pulled in to half the frame's height, 0.2.
    expect(live).toEqual({ x: 0.2, y: 0.2, w: 0.4 });
  });

  it('counts the frame edges as inside', () => {
    expect(pressPicker(context, { x: 340, y: 170 }, false).drag).toMatchObject({ dx: -160, dy: -80 });
  });

  it('grows the frame about its centre as the handle follows the pointer', () => {
    const { drag, live } = pressPicker(context, { x: 660, y: 330 }, true);
    expect(drag).toEqual({ mode: 'resize', dx: 660, dy: 330, w: 0.4 });
    // A press on the handle changes nothing until the pointer moves.
    expect(live).toBeUndefined();
    const wider = dragPicker(context, drag, live, { x: 700, y: 500 });
    // 40 px right on each side: 0.4 + 80 / 800; vertical travel is ignored.
    expect(wider).toEqual({ x: 0.5, y: 0.5, w: 0.5 });
    expect(pickerFrame({ ...context, current: wider })).toEqual({ x: 300, y: 150, w: 400, h: 200 });
  });

  it('stops growing where the frame is as tall as the instrument', () => {
    const { drag } = pressPicker({ ...context, aspect: 1 }, { x: 660, y: 330 }, true);
    const widest = dragPicker({ ...context, aspect: 1 }, drag, undefined, { x: 2000, y: 330 });
    // w × inst.w / aspect = inst.h
    expect(widest.w).toBe(0.5);
  });

  it('does not shrink the frame below the narrowest area', () => {
    const { drag } = pressPicker(context, { x: 660, y: 330 }, true);
    expect(dragPicker(context, drag, undefined, { x: 0, y: 330 }).w).toBe(0.12);
  });
});
