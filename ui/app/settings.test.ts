import { describe, expect, it } from 'vitest';

import {
  SETTINGS_KEY,
  type Settings,
  SettingsStore,
  defaultSettings,
  isLargeScreen,
  loadSettings,
  readSettings,
} from './settings';
import { MemoryStorage, refusingStorage } from './testing/memory-storage';

const defaults = defaultSettings(false);

/** A store over `stored` text (none when undefined), as the shell makes it at its first render. */
function storeOver(stored?: string) {
  const storage = new MemoryStorage(stored === undefined ? {} : { [SETTINGS_KEY]: stored });
  const store = new SettingsStore(loadSettings(storage, false), storage, false);
  store.save();
  const saved = () => JSON.parse(storage.getItem(SETTINGS_KEY)!) as Record<string, unknown>;
  return { store, storage, saved };
}

describe('loading the settings', () => {
  it('uses the defaults when nothing is stored and writes all 21 keys back at once', () => {
    const { store, saved } = storeOver();
    expect(store.current).toEqual(defaults);
    expect(Object.keys(saved())).toHaveLength(21);
    expect(saved()).toEqual(defaults);
    expect(defaults.recordFormat).toBe('landscape');
    expect(defaultSettings(true).recordFormat).toBe('portrait');
  });

  it('lays each stored key over the defaults whole', () => {
    const { store } = storeOver(
      JSON.stringify({ hidden: { R: true }, zoomAreas: { 'b|front': { x: 0.3, y: 0.6, w: 0.2 } } }),
    );
    expect(store.current).toEqual({
      ...defaults,
      hidden: { R: true, L: false },
      zoomAreas: { 'b|front': { x: 0.3, y: 0.6, w: 0.2 } },
    });
  });

  it.each([
    ['not JSON', '{"view": "player"'],
    ['an array', '["player"]'],
    ['a number', '42'],
    ['null', 'null'],
    ['a text', '"player"'],
  ])('gives the defaults for stored text that is %s, and the next save replaces it', (_, text) => {
    const { store, saved } = storeOver(text);
    expect(store.current).toEqual(defaults);
    expect(saved()).toEqual(defaults);
  });

  it('reads stored values of the wrong type or out of range as the defaults, and writes them back unchanged', () => {
    const stored = {
      view: 'side',
      labels: 5,
      octaves: null,
      names: 'Letters',
      chords: ['standard'],
      chordNotes: '',
      metronome: 'true',
      countIn: 1,
      lanes: null,
      staff: {},
      immersiveDelay: 2.5,
      record: 'yes',
      recordFormat: 'square',
      caption: 0,
      siteName: 12,
      demos: [],
      zoomAreas: null,
      hidden: null,
      silent: 'L',
    };
    const { store, saved } = storeOver(JSON.stringify(stored));
    expect(store.current).toEqual(defaults);
    expect(saved()).toEqual({ ...defaults, ...stored });
  });

  it.each([
    [0, 0],
    [10, 10],
    [7, 7],
    [11, 2],
    [-1, 2],
    [1.5, 2],
    ['3', 2],
    [null, 2],
  ])('reads a stored immersiveDelay of %j as %d', (value, expected) => {
    expect(readSettings({ immersiveDelay: value }, false).immersiveDelay).toBe(expected);
  });

  it('reads a missing or unreadable hand flag as false', () => {
    expect(readSettings({ hidden: { L: true }, silent: { R: 'yes', L: true } }, false)).toMatchObject({
      hidden: { R: false, L: true },
      silent: { R: false, L: true },
    });
  });

  it('shows only the stored zoom areas that are areas, and keeps the others in the stored map', () => {
    const zoomAreas = {
      'a|front': { x: 0.5, y: 0.5, w: 0.4 },
      'a|player': null,
      'b|front': { x: 0.5, y: '0.5', w: 0.4 },
      'c|front': { x: 0.5, y: 0.5, w: 0 },
      'd|front': [0.5, 0.5, 0.4],
    };
    const { store, saved } = storeOver(JSON.stringify({ zoomAreas }));
    expect(store.current.zoomAreas).toEqual({ 'a|front': { x: 0.5, y: 0.5, w: 0.4 } });
    expect(saved().zoomAreas).toEqual(zoomAreas);
  });

  it('keeps keys it does not know through every later save', () => {
    const { store, saved } = storeOver(JSON.stringify({ handsFree: { pedal: 2 }, view: 'player' }));
    store.patch({ lanes: false });
    store.patch({ view: 'front' });
    expect(saved()).toEqual({ ...defaults, lanes: false, handsFree: { pedal: 2 } });
  });

  it('works in memory when local storage refuses every access', () => {
    const store = new SettingsStore(loadSettings(refusingStorage, false), refusingStorage, false);
    expect(store.current).toEqual(defaults);
    store.save();
    store.patch({ metronome: true });
    expect(store.current.metronome).toBe(true);
  });

  it('uses the defaults when there is no local storage at all', () => {
    expect(loadSettings(undefined, false)).toEqual(defaults);
  });
});

describe('patching the settings', () => {
  it('saves the whole record after every change and tells the listeners', () => {
    const { store, saved } = storeOver();
    const heard: Settings[] = [];
    const stop = store.subscribe((settings) => heard.push(settings));
    // The metronome key and the practice button both patch `metronome` alone.
    store.patch({ metronome: !store.current.metronome });
    expect(saved()).toEqual({ ...defaults, metronome: true });
    expect(heard).toEqual([store.current]);
    stop();
    store.patch({ metronome: false });
    expect(heard).toHaveLength(1);
    expect(saved().metronome).toBe(false);
  });

  it('replaces a two-hand record or the zoom-area map whole', () => {
    const { store, saved } = storeOver(JSON.stringify({ zoomAreas: { 'b|front': { x: 0.3, y: 0.6, w: 0.2 } } }));
    store.patch({ hidden: { ...store.current.hidden, L: true } });
    const { 'b|front': _reset, ...rest } = store.current.zoomAreas;
    store.patch({ zoomAreas: rest });
    expect(store.current).toEqual({ ...defaults, hidden: { R: false, L: true } });
    expect(saved().zoomAreas).toEqual({});
  });

  it('keeps the stored zoom areas it cannot use when one area is set or removed', () => {
    const unusable = { 'a|player': null, 'b|front': { x: 0.5, y: '0.5', w: 0.4 }, 'd|front': [0.5, 0.5, 0.4] };
    const { store, saved } = storeOver(
      JSON.stringify({ zoomAreas: { ...unusable, 'a|front': { x: 0.5, y: 0.5, w: 0.4 } } }),
    );
    store.setZoomArea('c|front', { x: 0.2, y: 0.3, w: 0.25 });
    expect(saved().zoomAreas).toEqual({
      ...unusable,
      'a|front': { x: 0.5, y: 0.5, w: 0.4 },
      'c|front': { x: 0.2, y: 0.3, w: 0.25 },
    });
    store.setZoomArea('a|front', undefined);
    expect(saved().zoomAreas).toEqual({ ...unusable, 'c|front': { x: 0.2, y: 0.3, w: 0.25 } });
    expect(store.current.zoomAreas).toEqual({ 'c|front': { x: 0.2, y: 0.3, w: 0.25 } });
  });

  it('starts a new zoom-area map in place of a stored one that is not a map', () => {
    const { store, saved } = storeOver(JSON.stringify({ zoomAreas: 'wide' }));
    store.setZoomArea('a|front', { x: 0.5, y: 0.5, w: 0.4 });
    expect(saved().zoomAreas).toEqual({ 'a|front': { x: 0.5, y: 0.5, w: 0.4 } });
  });

  it('replaces a stored value it could not read once the user chooses one', () => {
    const { store, saved } = storeOver(JSON.stringify({ view: 'side' }));
    store.patch({ view: 'player' });
    expect(saved().view).toBe('player');
    expect(store.current.view).toBe('player');
  });

  it('ignores keys given as undefined and an empty patch', () => {
    const { store, storage } = storeOver(JSON.stringify({ lanes: false }));
    const before = store.current;
    storage.items.clear();
    store.patch({});
    store.patch({ lanes: undefined });
    expect(store.current).toBe(before);
    expect(storage.items.size).toBe(0);
  });
});

describe('largeScreen', () => {
  it.each([
    [{ width: 1024, height: 600 }, true],
    [{ width: 1024, height: 599 }, false],
    [{ width: 599, height: 1024 }, false],
    [{ width: 1920, height: 1080 }, true],
    [{ width: Number.NaN, height: 800 }, true],
    [undefined, true],
  ])('%j is large: %s', (size, large) => {
    expect(isLargeScreen(size)).toBe(large);
  });
});
