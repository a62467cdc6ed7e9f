import { describe, expect, it } from 'vitest';
import { staffGroundKey, staffHeaderRect, staffMusicRect } from './notation-renderer';
import { staffExtents } from './staff-extents';
import { headerSpaces, staffFrame } from './staff-frame';
import { PPQ, engrave, note } from '../testing/notation-fixture';

const BAR = 4 * PPQ;
/** At 120 bpm a 4/4 bar lasts 2 s. */
const notation = engrave(
  [note(0, 8 * BAR)],
  [
    [0, 4, 4],
    [2 * BAR, 3, 4],
  ],
  {
    keys: [
      [0, 0],
      [BAR, 2],
    ],
  },
);
const band = { x: 40, y: 300, w: 1200, h: 190 };

describe('the staff band apart from its music', () => {
  it('parts the band where the header ends, each side over the band’s whole height', () => {
    const frame = staffFrame(notation, staffExtents(notation), band, 0)!;
    const header = staffHeaderRect(notation, 0.5, band);
    const music = staffMusicRect(notation, 0.5, band);
    // 19 spaces in 190 pixels; the header is wide enough for the widest key, two sharps.
    expect(frame.space).toBe(10);
    expect(header.x).toBe(40);
    expect(header.w).toBeCloseTo(frame.space * headerSpaces(notation.keys), 9);
    expect(music.x).toBeCloseTo(header.x + header.w, 9);
    expect(music.x + music.w).toBeCloseTo(1240, 9);
    for (const rect of [header, music]) expect([rect.y, rect.h]).toEqual([300, 190]);
  });

  it('has no music area in a band too small for a staff', () => {
    const small = { x: 0, y: 0, w: 100, h: 190 };
    expect(staffMusicRect(notation, 0.5, small)).toEqual({ x: 0, y: 0, w: 0, h: 0 });
    expect(staffHeaderRect(notation, 0.5, small)).toEqual({ x: 0, y: 0, w: 0, h: 0 });
    expect(staffGroundKey(notation, 0.5, small)).toBe('');
  });

  it.each([
    ['the first bar', 0.1, '0|4/4'],
    ['the end of the first bar', 1.9, '0|4/4'],
    ['the bar with two sharps', 2.5, '2|4/4'],
    ['the bar in 3/4', 4.4, '2|3/4'],
    ['the next bar in 3/4', 6, '2|3/4'],
  ])('keeps the ground as long as the header’s key and metre hold: %s', (_, seconds, key) => {
    expect(staffGroundKey(notation, seconds, band)).toBe(key);
  });
});
