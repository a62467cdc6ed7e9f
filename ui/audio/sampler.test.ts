import { describe, expect, it } from 'vitest';
import { pickZone, sampleZones, type SampleZone } from './sampler';

describe('zone choice', () => {
  it.each([
    [60, 60],
    [0, 60],
    [61, 66],
    [63.5, 66],
    [66, 66],
    [67, 72],
    [72, 72],
    [73, 78],
    [79, 84],
    [84, 84],
    [85, 90],
    [108, 90],
    // Outside every range: the nearest root.
    [112, 90],
    [-5, 60],
    [60.5, 60],
    [150, 90],
  ])('note %d uses the root-%d recording', (note, root) => {
    expect(pickZone(sampleZones, note).root).toBe(root);
  });

  it('prefers the earlier zone when two roots are equally near', () => {
    const zone = (root: number, low: number, high: number): SampleZone => ({
      url: `/${root}`,
      root,
      low,
      high,
      loopStart: 0,
      loopEnd: 1,
      tune: 0,
    });
    const zones = [zone(10, 0, 10), zone(30, 30, 40)];
    expect(pickZone(zones, 20).root).toBe(10);
    expect(pickZone([...zones].reverse(), 20).root).toBe(30);
  });

  it('covers every note from 0 to 108 exactly once', () => {
    const covering = (note: number): number => sampleZones.filter((z) => z.low <= note && note <= z.high).length;
    expect(Array.from({ length: 109 }, (_, n) => covering(n))).toEqual(Array(109).fill(1));
  });
});
