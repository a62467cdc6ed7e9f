// Loading the music font once per run, with the page's font machinery stood in for: the
// real load is checked in Chromium and in the program's web view (staff-checks).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type MusicFont = typeof import('./music-font');

interface FakeFace {
  family: string;
  source: string;
  status: string;
}

let added: FakeFace[];
let loads: number;
let failing: boolean;

beforeEach(() => {
  added = [];
  loads = 0;
  failing = false;
  vi.stubGlobal(
    'FontFace',
    class {
      status = 'unloaded';
      constructor(
        readonly family: string,
        readonly source: string,
      ) {}
      async load(): Promise<this> {
        loads++;
        if (failing) {
          this.status = 'error';
          throw new DOMException('no font here', 'NetworkError');
        }
        this.status = 'loaded';
        return this;
      }
    },
  );
  vi.stubGlobal('document', {
    fonts: { add: (face: FakeFace) => added.push(face), [Symbol.iterator]: () => added[Symbol.iterator]() },
  });
  vi.resetModules();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const fresh = async (): Promise<MusicFont> => import('./music-font');

describe('loadMusicFont', () => {
  it('loads the face once, adds it to the document, and hands every caller the same completion', async () => {
    const font = await fresh();
    expect(font.musicFontLoaded()).toBe(false);
    const first = font.loadMusicFont('./assets/leland.otf');
    expect(font.loadMusicFont('./elsewhere.otf')).toBe(first);
    expect(await first).toBe(true);
    expect(loads).toBe(1);
    expect(added.map((f) => [f.family, f.source])).toEqual([['Leland', 'url("./assets/leland.otf")']]);
    expect(font.musicFontLoaded()).toBe(true);
  });

  it('settles quietly when the load fails and never tries again', async () => {
    failing = true;
    const font = await fresh();
    const first = font.loadMusicFont(font.musicFontUrl);
    expect(await first).toBe(false);
    failing = false;
    expect(await font.loadMusicFont(font.musicFontUrl)).toBe(false);
    expect(loads).toBe(1);
    expect(added).toEqual([]);
    expect(font.musicFontLoaded()).toBe(false);
  });
});

describe('glyph helpers', () => {
  it('writes whole time signatures in their digits and dynamics in their letters, leaving out the rest', async () => {
    const font = await fresh();
    expect(font.timeSignatureDigits(12)).toBe('\uE081\uE082');
    expect(font.timeSignatureDigits(2.5)).toBe('');
    expect(font.dynamicText('mfz')).toBe('\uE521\uE522');
    expect(font.restGlyph(0.0625)).toBe(font.restGlyphs[0.125]);
    expect(font.musicFont(10)).toBe('40px Leland');
  });
});
