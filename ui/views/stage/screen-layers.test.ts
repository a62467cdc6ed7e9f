import { describe, expect, it } from 'vitest';
import { deviceBox, ScreenLayers } from './screen-layers';
import type { FramePart } from './stage-frame';

describe('deviceBox', () => {
  it.each([
    [{ x: 0, y: 0, w: 800, h: 450 }, 1, { left: 0, top: 0, width: 800, height: 450 }],
    [{ x: 10.4, y: 20.6, w: 100.2, h: 50 }, 1, { left: 10, top: 20, width: 101, height: 51 }],
    [{ x: 10.4, y: 20.6, w: 100.2, h: 50 }, 2, { left: 20, top: 41, width: 202, height: 101 }],
    [{ x: 5, y: 5, w: 0, h: 0 }, 1.5, { left: 7, top: 7, width: 1, height: 1 }],
  ])('covers %j at ratio %s with whole device pixels: %j', (rect, ratio, box) => {
    expect(deviceBox(rect, ratio)).toEqual(box);
  });
});

/** A canvas that records what is done to it. */
function fakeCanvas() {
  const calls: string[] = [];
  const context = {
    setTransform: (...m: number[]) => calls.push(`transform ${m.join(' ')}`),
    clearRect: (...r: number[]) => calls.push(`clear ${r.join(' ')}`),
  };
  const canvas = {
    width: 300,
    height: 150,
    style: { zIndex: '', display: '', left: '', top: '', width: '', height: '' },
    getContext: () => context,
  };
  return { canvas, calls, context };
}

function setUp() {
  const made: Array<ReturnType<typeof fakeCanvas>> = [];
  const layers = new ScreenLayers(() => {
    const fake = fakeCanvas();
    made.push(fake);
    return fake.canvas as unknown as HTMLCanvasElement;
  });
  const drawn: string[] = [];
  const part = (name: string, key: string, rect = { x: 10, y: 20, w: 30, h: 40 }): FramePart => ({
    name,
    rect,
    key,
    draw: () => drawn.push(`${name} ${key}`),
  });
  return { layers, made, drawn, part };
}

describe('ScreenLayers', () => {
  it('gives each part a canvas over its own rectangle, stacked in drawing order', () => {
    const { layers, made, part } = setUp();
    layers.draw([part('back', ''), part('staff', '1', { x: 0, y: 300.5, w: 800, h: 149.5 })], 2, 'look');
    expect(made.map((m) => m.canvas.style.zIndex)).toEqual(['0', '1']);
    expect(made[1]!.canvas).toMatchObject({
      width: 1600,
      height: 299,
      style: { left: '0px', top: '300.5px', width: '800px', height: '149.5px' },
    });
    // Drawn in the frame's CSS pixels, moved to the canvas's corner.
    expect(made[1]!.calls).toEqual(['transform 2 0 0 2 0 -601']);
  });

  it('redraws only the parts whose key or the shared look changed, clearing them first', () => {
    const { layers, made, drawn, part } = setUp();
    layers.draw([part('back', ''), part('staff', '1')], 1, 'look');
    layers.draw([part('back', ''), part('staff', '2')], 1, 'look');
    expect(drawn).toEqual(['back ', 'staff 1', 'staff 2']);
    expect(made[1]!.calls.at(-2)).toBe('clear 0 0 30 40');
    layers.draw([part('back', ''), part('staff', '2')], 1, 'other look');
    expect(drawn.slice(3)).toEqual(['back ', 'staff 2']);
    layers.invalidate();
    layers.draw([part('back', ''), part('staff', '2')], 1, 'other look');
    expect(drawn.slice(5)).toEqual(['back ', 'staff 2']);
  });

  it('hides the canvas of a part that is gone, without its pixels, and shows it redrawn when it comes back', () => {
    const { layers, made, drawn, part } = setUp();
    layers.draw([part('back', ''), part('staff', '1'), part('caption', '')], 1, 'look');
    layers.draw([part('back', ''), part('caption', '')], 1, 'look');
    expect(made[1]!.canvas).toMatchObject({ width: 0, height: 0, style: { display: 'none' } });
    expect(made[2]!.canvas.style.zIndex).toBe('1');
    layers.draw([part('back', ''), part('staff', '1'), part('caption', '')], 1, 'look');
    expect(made[1]!.canvas).toMatchObject({ width: 30, height: 40, style: { display: '', zIndex: '1' } });
    expect(made[2]!.canvas.style.zIndex).toBe('2');
    expect(drawn.filter((d) => d === 'staff 1').length).toBe(2);
  });
});
