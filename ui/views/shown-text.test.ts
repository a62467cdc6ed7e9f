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

  it('never splits a surrogate pair', () => {
    const text = `${'x'.repeat(SHOWN_TEXT_LIMIT - 2)}𝄞𝄞`;
    const cut = cutText(text);
    expect(cut).toBe(`${'x'.repeat(SHOWN_TEXT_LIMIT - 2)}…`);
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
