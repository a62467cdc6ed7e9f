import { describe, expect, it } from 'vitest';

import { SHOWN_TEXT_LIMIT, cutText, isolatedText } from './shown-text';

describe('shown texts of a piece', () => {
  it.each([
    ['a short text as it is', 'Ode to Joy', 'Ode to Joy'],
    ['a text of the limit as it is', 'x'.repeat(SHOWN_TEXT_LIMIT), 'x'.repeat(SHOWN_TEXT_LIMIT)],
    ['one unit more cut with an ellipsis', 'x'.repeat(SHOWN_TEXT_LIMIT + 1), `${'x'.repeat(SHOWN_TEXT_LIMIT - 1)}…`],
    ['twenty million letters cut', 'y'.repeat(20_000_000), `${'y'.repeat(SHOWN_TEXT_LIMIT - 1)}…`],
  ])('shows %s', (_name, text, shown) => {
    expect(cutText(text)).toBe(shown);
  });

  // The cut keeps LIMIT - 1 units before the ellipsis; a pair of two units (𝄞) stands
  // just before it, across it or just after it.
  const kept = SHOWN_TEXT_LIMIT - 1;
  it.each([
    ['ending exactly at the cut, kept whole', kept - 2, `${'x'.repeat(kept - 2)}𝄞…`],
    ['across the cut, left out whole', kept - 1, `${'x'.repeat(kept - 1)}…`],
    ['starting exactly at the cut, left out whole', kept, `${'x'.repeat(kept)}…`],
  ])('never splits a surrogate pair %s', (_name, before, shown) => {
    const cut = cutText(`${'x'.repeat(before)}𝄞${'x'.repeat(10)}`);
    expect(cut).toBe(shown);
    expect(cut.length).toBeLessThanOrEqual(SHOWN_TEXT_LIMIT);
  });

  it('sets a right-to-left override apart from the text around it', () => {
    const hostile = `\u202E${'a\u0301'.repeat(10_000)}`;
    const shown = isolatedText(hostile);
    expect(shown.startsWith('\u2068\u202E')).toBe(true);
    expect(shown.endsWith('…\u2069')).toBe(true);
    expect(shown.length).toBe(SHOWN_TEXT_LIMIT + 2);
  });
});
