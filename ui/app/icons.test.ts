import { describe, expect, it } from 'vitest';

import type { Register } from '../model/types';
import { registerDots } from './icons';

const register = (...offsets: number[]): Register => ({
  id: 'r',
  name: { en: 'r' },
  reeds: offsets.map((offset) => ({ offset })),
});

describe('the register symbol', () => {
  it.each<[string, Register, { x: number; y: number }[]]>([
    ['one 8-foot reed: one dot in the middle', register(0), [{ x: 12, y: 12 }]],
    [
      'two 8-foot reeds and a 16-foot reed: two in the middle, one at the bottom',
      register(0, 0, -12),
      [
        { x: 8.5, y: 12 },
        { x: 15.5, y: 12 },
        { x: 12, y: 17.7 },
      ],
    ],
    [
      'four 8-foot reeds: still three',
      register(0, 0, 0, 0),
      [
        { x: 7, y: 12 },
        { x: 12, y: 12 },
        { x: 17, y: 12 },
      ],
    ],
    ['a 4-foot reed: one dot on top', register(12), [{ x: 12, y: 6.3 }]],
    ['no reeds: no dots', register(), []],
  ])('%s', (_name, given, dots) => {
    expect(registerDots(given)).toEqual(dots);
  });
});
