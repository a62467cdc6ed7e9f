// Texts of a piece as the interface shows them. A piece may hold a title of any length and
// any mix of writing directions: one unbreakable line of it costs layout time that grows
// with the square of its length, and a direction override in it would turn the text around
// it. So a shown text is cut to a length that lays out at once, and set apart for
// direction where it stands inside other text. The piece itself keeps its texts unchanged.

/** The most UTF-16 units of a piece's text that are shown; longer ones end in an ellipsis. */
export const SHOWN_TEXT_LIMIT = 160;

const ellipsis = '…';

/** The text, or its start and an ellipsis when it is longer than the limit. */
export function cutText(text: string, limit = SHOWN_TEXT_LIMIT): string {
  if (text.length <= limit) return text;
  let end = limit - ellipsis.length;
  // A surrogate pair is kept whole or left out whole.
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end--;
  return text.slice(0, end) + ellipsis;
}

/**
 * The text cut as `cutText` does, between a first-strong isolate and its closing mark: its
 * own direction is taken from it, and nothing in it reaches the text around it.
 */
export function isolatedText(text: string, limit = SHOWN_TEXT_LIMIT): string {
  return `\u2068${cutText(text, limit)}\u2069`;
}
