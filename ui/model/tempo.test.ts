import { describe, expect, it } from 'vitest';
import type { TimeSignature } from './documents';
import { TempoMap, barBeatAt, barStartTick, curveValue, lastAtOrBefore, reachedTick } from './tempo';
import type { CurvePoint } from './tempo';

describe('lastAtOrBefore', () => {
  const keys = [0, 10, 10, 20];
  const byValue = (v: number): number => v;
  it.each([
    [-1, -1],
    [0, 0],
    [9, 0],
    [10, 2], // the last of equal keys
    [15, 2],
    [20, 3],
    [1e9, 3],
    [Number.NaN, -1],
  ])('value %s gives index %s', (value, index) => {
    expect(lastAtOrBefore(keys, value, byValue)).toBe(index);
  });

  it('finds nothing in an empty list', () => {
    expect(lastAtOrBefore([], 5, byValue)).toBe(-1);
  });
});

describe('TempoMap', () => {
  it('plays an empty tempo list at 120 bpm from tick 0', () => {
    const map = new TempoMap(960, []);
    expect(map.tickToSeconds(1)).toBeCloseTo(1 / 1920, 12);
    expect(map.tickToSeconds(1920)).toBeCloseTo(1, 12);
  });

  it('converts across a tempo change both ways', () => {
    const map = new TempoMap(960, [
      { tick: 0, bpm: 100 },
      { tick: 23040, bpm: 88 },
    ]);
    expect(map.tickToSeconds(23040)).toBeCloseTo(14.4, 9);
    expect(map.secondsToTick(15.4)).toBeCloseTo(24448, 6);
    expect(map.secondsToTick(map.tickToSeconds(30000))).toBeCloseTo(30000, 6);
    expect(map.segments.map((s) => s.sec)).toEqual([0, expect.closeTo(14.4, 9)]);
  });

  it('lets the later of two points on one tick govern', () => {
    const map = new TempoMap(960, [
      { tick: 0, bpm: 60 },
      { tick: 960, bpm: 120 },
      { tick: 960, bpm: 240 },
    ]);
    expect(map.tickToSeconds(960)).toBeCloseTo(1, 12);
    expect(map.tickToSeconds(1920)).toBeCloseTo(1.25, 12);
  });

  it('sorts points by tick, keeping score order on equal ticks', () => {
    const map = new TempoMap(960, [
      { tick: 960, bpm: 120 },
      { tick: 0, bpm: 60 },
    ]);
    expect(map.segments.map((s) => s.tick)).toEqual([0, 960]);
    expect(map.tickToSeconds(1920)).toBeCloseTo(1.5, 12);
  });

  it('extrapolates before a first point that is not at tick 0', () => {
    const map = new TempoMap(960, [{ tick: 480, bpm: 60 }]);
    expect(map.tickToSeconds(480)).toBe(0);
    expect(map.tickToSeconds(0)).toBeCloseTo(-0.5, 12);
    expect(map.secondsToTick(-0.5)).toBeCloseTo(0, 9);
  });
});

describe('bar arithmetic', () => {
  const ppq = 960;
  const sig = (tick: number, num: number, den: number): TimeSignature => ({ tick, num, den });
  const threeFour = [sig(0, 3, 4)];
  const changeMidBar = [sig(0, 4, 4), sig(5760, 3, 4)];
  const sixEight = [sig(0, 6, 8)];
  const sameTick = [sig(0, 4, 4), sig(0, 3, 4)];
  const lateStart = [sig(960, 2, 4)];

  it.each([
    ['3/4', threeFour, 0, 1, 1],
    ['3/4', threeFour, 2879, 1, 3],
    ['3/4', threeFour, 2880, 2, 1],
    ['3/4, a rounding error short of bar 2', threeFour, 2880 - 1e-9, 2, 1],
    ['3/4, a hundredth of a tick short of bar 2', threeFour, 2879.99, 1, 3],
    ['3/4, a rounding error short of beat 3', threeFour, 1920 - 1e-9, 1, 3],
    ['4/4 then 3/4 mid-bar', changeMidBar, 3840, 2, 1],
    ['4/4 then 3/4 mid-bar', changeMidBar, 5759, 2, 2],
    ['4/4 then 3/4 mid-bar', changeMidBar, 5760, 3, 1],
    ['4/4 then 3/4, a rounding error short of the change', changeMidBar, 5760 - 1e-9, 3, 1],
    ['4/4 then 3/4 mid-bar', changeMidBar, 8640, 4, 1],
    ['6/8 counts eighths', sixEight, 480, 1, 2],
    ['6/8 counts eighths', sixEight, 2880, 2, 1],
    ['two signatures on one tick', sameTick, 2880, 2, 1],
    ['empty list is 4/4', [], 3840, 2, 1],
    ['tick before the first signature', lateStart, 0, 0, 0],
    ['at the first signature', lateStart, 960, 1, 1],
  ])('%s: %j, tick %s is bar %s beat %s', (_name, list, tick, bar, beat) => {
    expect(barBeatAt(tick, ppq, list)).toEqual({ bar, beat });
  });

  it.each([
    ['4/4 then 3/4 mid-bar', changeMidBar, 1, 0],
    ['4/4 then 3/4 mid-bar', changeMidBar, 2, 3840],
    ['4/4 then 3/4 mid-bar', changeMidBar, 3, 5760],
    ['4/4 then 3/4 mid-bar', changeMidBar, 4, 8640],
    ['4/4 then 3/4 mid-bar', changeMidBar, 0, 0],
    ['4/4 then 3/4 mid-bar', changeMidBar, -3, 0],
    ['4/4 then 3/4 mid-bar', changeMidBar, 1002, 5760 + 999 * 2880],
    ['two signatures on one tick', sameTick, 2, 2880],
    ['empty list is 4/4', [], 3, 7680],
    ['late first signature', lateStart, 0, 960],
    ['late first signature', lateStart, 2, 2880],
  ])('%s: bar %i starts at tick %i', (_name, list, bar, tick) => {
    expect(barStartTick(bar, ppq, list)).toBe(tick);
  });

  it('reaches every bar start turned into seconds and back, and no later tick, at any tempo and across changes', () => {
    const missed: string[] = [];
    for (let bpm = 40; bpm <= 240; bpm += 0.25) {
      const map = new TempoMap(ppq, [
        { tick: 0, bpm },
        { tick: 100 * 3840 + 960, bpm: 300 - bpm },
      ]);
      for (let bar = 0; bar < 300; bar++) {
        const tick = bar * 3840;
        const back = reachedTick(map.secondsToTick(map.tickToSeconds(tick)), ppq);
        if (!(back >= tick && back < tick + 1e-3)) missed.push(`${bpm} bpm, bar ${bar + 1}: ${back}`);
      }
    }
    expect(missed).toEqual([]);
  });

  it('inverts: every tick lies between its bar start and the next bar start', () => {
    for (const list of [threeFour, changeMidBar, sixEight, sameTick]) {
      for (let tick = 0; tick < 20000; tick += 97) {
        const { bar } = barBeatAt(tick, ppq, list);
        expect(barStartTick(bar, ppq, list)).toBeLessThanOrEqual(tick);
        expect(barStartTick(bar + 1, ppq, list)).toBeGreaterThan(tick);
      }
    }
  });
});

describe('curveValue', () => {
  const points: CurvePoint[] = [
    { time: 1, value: 0.8, shape: 'step' },
    { time: 3, value: 0.42, shape: 'linear' },
    { time: 3, value: 0.67, shape: 'step' },
    { time: 5, value: 0.2, shape: 'step' },
  ];
  it.each([
    [0, 0.8], // before the first point the first value holds
    [1, 0.8],
    [2, 0.61], // halfway along the linear ramp
    [3, 0.67], // the last point on one time governs
    [4.9, 0.67], // a step holds until its point
    [5, 0.2],
    [99, 0.2],
  ])('at %s s is %s', (time, value) => {
    expect(curveValue(points, time, 0.5)).toBeCloseTo(value, 12);
  });

  it('gives the default for an empty curve', () => {
    expect(curveValue([], 2)).toBe(1);
    expect(curveValue([], 2, 0.67)).toBe(0.67);
  });
});
