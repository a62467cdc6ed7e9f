import { describe, expect, it } from 'vitest';

import { pieceArchive, pieceEntries, writeArchive } from '../../model/testing/archive';
import { samplePiece } from '../../model/testing/pieces';
import { captionOfName, fetchDemo, looksLikeArchive, openArchive } from './piece-source';

const piece = samplePiece();
const good = pieceArchive(piece);
const page = new TextEncoder().encode('<!doctype html><html lang="uk"><title>Velmora Player</title></html>');

const answer =
  (bytes: Uint8Array, init: ResponseInit = {}): typeof fetch =>
  async () =>
    new Response(new Blob([bytes as Uint8Array<ArrayBuffer>]), init);

describe('opening an archive', () => {
  it.each([
    ['missing-file', writeArchive({ 'manifest.json': piece.manifest }), 0],
    ['bad-json', writeArchive({ ...pieceEntries(piece), 'manifest.json': new TextEncoder().encode('{') }), 0],
    ['not-zip', page, 0],
  ])('names the message of %s', async (code, bytes, count) => {
    expect(await openArchive(bytes)).toEqual({ ok: false, failure: { key: `error.${code}`, count } });
  });

  it('shows any other failure as a failed load', async () => {
    const broken = () => {
      throw new TypeError('x is undefined');
    };
    expect(await openArchive(good, broken)).toEqual({ ok: false, failure: { key: 'error.load', count: 0 } });
  });

  it('answers the piece and its warning count', async () => {
    const opened = await openArchive(good);
    expect(opened.ok && opened.warningCount).toBe(0);
  });

  it.each([
    ['Waltz.velp', 'Waltz'],
    ['Waltz.VELP', 'Waltz'],
    ['a.velp.velp', 'a.velp'],
    ['notes.zip', 'notes.zip'],
  ])('captions %s as %s', (name, caption) => {
    expect(captionOfName(name)).toBe(caption);
  });
});

describe('fetching a demo', () => {
  it('answers the bytes of an archive', async () => {
    expect(
      await fetchDemo('ode-to-joy', answer(good, { headers: { 'content-type': 'application/octet-stream' } })),
    ).toEqual(good);
  });

  it.each<[string, typeof fetch]>([
    [
      'the page the asset scheme answers for a missing file',
      answer(page, { headers: { 'content-type': 'text/html' } }),
    ],
    ['an archive served as a page', answer(good, { headers: { 'content-type': 'text/html; charset=utf-8' } })],
    ['bytes that do not open like a ZIP container', answer(page)],
    ['a status that is not a success', answer(good, { status: 404 })],
    ['a request that fails', async () => Promise.reject(new TypeError('Load failed'))],
  ])('answers none for %s', async (_name, fetcher) => {
    expect(await fetchDemo('missing', fetcher)).toBeUndefined();
  });

  it('sees an empty archive as an archive', () => {
    expect(looksLikeArchive(new Uint8Array([0x50, 0x4b, 5, 6, 0, 0]), null)).toBe(true);
    expect(looksLikeArchive(new Uint8Array([0x50, 0x4b, 3]), null)).toBe(false);
  });
});
