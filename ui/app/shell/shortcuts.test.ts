import { describe, expect, it } from 'vitest';

import { shortcutFor } from './shortcuts';

const open = { pieceOpen: true, blockingDialog: false };
const on = (tagName?: string) => (tagName === undefined ? null : ({ tagName } as unknown as EventTarget));

describe('shortcuts', () => {
  it.each([
    ['Space', 'togglePlay'],
    ['ArrowLeft', 'stepBarBack'],
    ['ArrowRight', 'stepBarForward'],
    ['Home', 'toStart'],
    ['KeyL', 'loop'],
    ['KeyM', 'metronome'],
    ['KeyN', 'lanes'],
    ['KeyP', undefined],
    ['End', undefined],
  ])('maps the key code %s to %s', (code, action) => {
    expect(shortcutFor({ code, target: on('BUTTON') }, open)).toBe(action);
  });

  it('goes by the physical key, whatever the layout writes on it', () => {
    // KeyM on a French keyboard writes ","; the code is still KeyM.
    expect(shortcutFor({ code: 'KeyM', target: on('DIV') }, open)).toBe('metronome');
  });

  it.each(['INPUT', 'SELECT', 'TEXTAREA'])('leaves keys in a %s to it', (tag) => {
    expect(shortcutFor({ code: 'KeyL', target: on(tag) }, open)).toBeUndefined();
  });

  it('does nothing without a piece or while the open or library dialog is shown', () => {
    expect(shortcutFor({ code: 'Space', target: null }, { pieceOpen: false, blockingDialog: false })).toBeUndefined();
    expect(shortcutFor({ code: 'Space', target: null }, { pieceOpen: true, blockingDialog: true })).toBeUndefined();
  });
});
