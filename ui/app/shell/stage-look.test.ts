import { describe, expect, it } from 'vitest';

import { defaultSettings } from '../settings';
import { type StageFacts, stageLookOf } from './stage-look';

const area = { x: 0.3, y: 0.6, w: 0.25 };
const facts: StageFacts = {
  largeScreen: true,
  immersed: false,
  playing: false,
  loopDialogOpen: false,
  selectingZoom: false,
  chosenZoom: area,
  captionText: '  Waltz ',
};

describe('the look handed to the stage', () => {
  it('passes the display choices through as they are', () => {
    const settings = {
      ...defaultSettings(false),
      labels: 'finger',
      names: 'german',
      hidden: { R: true, L: false },
      lanes: false,
    } as const;
    expect(stageLookOf(settings, facts)).toMatchObject({
      labels: 'finger',
      octaves: 'ordinal',
      names: 'german',
      chords: 'standard',
      chordNotes: 'file',
      view: 'front',
      hidden: { R: true, L: false },
      lanes: false,
      duplicates: false,
      recordStaff: true,
    });
  });

  it.each([
    // staff setting, large screen, immersed, loop dialog, playing → staff shown
    [true, true, false, false, false, true],
    [true, false, false, false, false, false],
    [true, false, true, false, true, true],
    [false, true, false, false, false, false],
    [false, false, false, true, false, true],
    [false, true, false, true, true, false],
    [true, false, false, true, true, false],
  ])(
    'staff %s, large %s, immersed %s, loop dialog %s, playing %s: staff shown %s',
    (staff, largeScreen, immersed, loopDialogOpen, playing, shown) => {
      const look = stageLookOf(
        { ...defaultSettings(false), staff },
        { ...facts, largeScreen, immersed, loopDialogOpen, playing },
      );
      expect(look.staff).toBe(shown);
      expect(look.recordStaff).toBe(staff);
    },
  );

  it.each([
    [true, true, { title: 'Waltz', site: 'example.com' }],
    [true, false, undefined],
    [false, true, undefined],
  ])('record %s and caption %s give the caption %o, trimmed', (record, caption, expected) => {
    const look = stageLookOf({ ...defaultSettings(false), record, caption, siteName: ' example.com  ' }, facts);
    expect(look.caption).toEqual(expected);
  });

  it.each([
    [true, false, area],
    [true, true, undefined],
    [false, false, undefined],
  ])('immersed %s, choosing %s: the enlarged area is %o', (immersed, selectingZoom, zoom) => {
    const look = stageLookOf(defaultSettings(false), { ...facts, immersed, selectingZoom });
    expect(look.zoom).toEqual(zoom);
    expect(look.chosen).toBe(area);
    expect(look.selecting).toBe(selectingZoom);
  });
});
