// The user's choices of how the player shows, sounds and records a piece, kept as one JSON
// record in local storage. The stored record is kept whole (keys of other versions and values
// this version cannot use are written back unchanged); the interface reads it only through
// checks that fall back to the defaults, so a damaged record never reaches the views.
import { useEffect, useState } from 'preact/hooks';

import type { HandLetter } from '../model/types';
import type { View } from '../views/instrument';
import type { ZoomArea } from '../views/stage';
import { isMobile } from '../platform';
import { type TextStorage, pageStorage, readText, writeText } from './local-store';

export const SETTINGS_KEY = 'velmora-player.settings';

export type HandFlags = Readonly<Record<HandLetter, boolean>>;

// A type alias, not an interface, so that a record of settings is also a stored record.
export type Settings = {
  readonly view: View;
  readonly labels: 'none' | 'note' | 'finger';
  readonly octaves: 'ordinal' | 'scientific';
  readonly names: 'letters' | 'german' | 'solfege' | 'solfege-uk';
  readonly chords: 'standard' | 'words' | 'uk' | 'uk-words';
  readonly chordNotes: 'file' | 'full' | 'single';
  readonly metronome: boolean;
  readonly countIn: boolean;
  readonly lanes: boolean;
  readonly duplicates: boolean;
  readonly staff: boolean;
  readonly immersive: boolean;
  /** Whole seconds, 0 to 10; 0 is no countdown. */
  readonly immersiveDelay: number;
  readonly record: boolean;
  readonly recordFormat: 'landscape' | 'portrait';
  readonly caption: boolean;
  readonly siteName: string;
  readonly demos: boolean;
  /** Zoom-area key (instrument id, "|", view) to the area. */
  readonly zoomAreas: Readonly<Record<string, ZoomArea>>;
  readonly hidden: HandFlags;
  readonly silent: HandFlags;
};

export function defaultSettings(mobile: boolean = isMobile): Settings {
  return {
    view: 'front',
    labels: 'note',
    octaves: 'ordinal',
    names: 'letters',
    chords: 'standard',
    chordNotes: 'file',
    metronome: false,
    countIn: false,
    lanes: true,
    duplicates: false,
    staff: true,
    immersive: false,
    immersiveDelay: 2,
    record: false,
    recordFormat: mobile ? 'portrait' : 'landscape',
    caption: true,
    siteName: '',
    demos: true,
    zoomAreas: {},
    hidden: { R: false, L: false },
    silent: { R: false, L: false },
  };
}

/** The record as stored: the settings' keys with the values as written, and any other keys. */
export type StoredSettings = Readonly<Record<string, unknown>>;

type Reader<T> = (value: unknown) => T | undefined;

const oneOf =
  <T extends string>(...allowed: T[]): Reader<T> =>
  (value) =>
    allowed.includes(value as T) ? (value as T) : undefined;

const flag: Reader<boolean> = (value) => (typeof value === 'boolean' ? value : undefined);
const text: Reader<string> = (value) => (typeof value === 'string' ? value : undefined);
const wholeSeconds: Reader<number> = (value) =>
  Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 10 ? (value as number) : undefined;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// A missing or unreadable flag reads as false.
const handFlags: Reader<HandFlags> = (value) =>
  isObject(value) ? { R: value.R === true, L: value.L === true } : undefined;

const zoomArea: Reader<ZoomArea> = (value) => {
  if (!isObject(value)) return undefined;
  const { x, y, w } = value;
  const finite = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);
  return finite(x) && finite(y) && finite(w) && w > 0 ? { x, y, w } : undefined;
};

// Entries that are not areas are left out of what the views see, and kept in the stored map.
const zoomAreas: Reader<Record<string, ZoomArea>> = (value) => {
  if (!isObject(value)) return undefined;
  const areas: Record<string, ZoomArea> = {};
  for (const [key, entry] of Object.entries(value)) {
    const area = zoomArea(entry);
    if (area) areas[key] = area;
  }
  return areas;
};

const readers: { readonly [K in keyof Settings]: Reader<Settings[K]> } = {
  view: oneOf('front', 'player'),
  labels: oneOf('none', 'note', 'finger'),
  octaves: oneOf('ordinal', 'scientific'),
  names: oneOf('letters', 'german', 'solfege', 'solfege-uk'),
  chords: oneOf('standard', 'words', 'uk', 'uk-words'),
  chordNotes: oneOf('file', 'full', 'single'),
  metronome: flag,
  countIn: flag,
  lanes: flag,
  duplicates: flag,
  staff: flag,
  immersive: flag,
  immersiveDelay: wholeSeconds,
  record: flag,
  recordFormat: oneOf('landscape', 'portrait'),
  caption: flag,
  siteName: text,
  demos: flag,
  zoomAreas,
  hidden: handFlags,
  silent: handFlags,
};

/** The settings a stored record holds: each known key checked, the default where it fails. */
export function readSettings(stored: StoredSettings, mobile: boolean = isMobile): Settings {
  const settings: Record<string, unknown> = { ...defaultSettings(mobile) };
  for (const key of Object.keys(readers) as (keyof Settings)[]) {
    if (!Object.hasOwn(stored, key)) continue;
    const value = readers[key](stored[key]);
    if (value !== undefined) settings[key] = value;
  }
  return settings as unknown as Settings;
}

/**
 * The stored record laid over the defaults, one top-level key at a time. Nothing stored,
 * unreadable storage, text that is not JSON or JSON that is not an object give the defaults.
 */
export function loadSettings(
  storage: TextStorage | undefined = pageStorage(),
  mobile: boolean = isMobile,
): StoredSettings {
  const defaults = defaultSettings(mobile);
  let parsed: unknown;
  try {
    parsed = JSON.parse(readText(SETTINGS_KEY, storage) ?? '{}');
  } catch {
    return defaults;
  }
  return isObject(parsed) ? { ...defaults, ...parsed } : defaults;
}

/** The one owner of the settings record while the interface runs. */
export class SettingsStore {
  private stored: StoredSettings;
  private settings: Settings;
  private readonly listeners = new Set<(settings: Settings) => void>();

  constructor(
    stored: StoredSettings = loadSettings(),
    private readonly storage: TextStorage | undefined = pageStorage(),
    private readonly mobile: boolean = isMobile,
  ) {
    this.stored = stored;
    this.settings = readSettings(stored, mobile);
  }

  /** The current settings; a new record after every change. */
  get current(): Settings {
    return this.settings;
  }

  /** Lays the given keys over the record, saves it and tells the listeners. */
  patch(changes: Partial<Settings>): void {
    const given = Object.entries(changes).filter(([, value]) => value !== undefined);
    if (given.length === 0) return;
    this.lay(Object.fromEntries(given));
  }

  /**
   * Sets one zoom area, or removes it when given none. The stored map is copied as stored,
   * so its entries that this version cannot use stay in it.
   */
  setZoomArea(key: string, area: ZoomArea | undefined): void {
    const stored = this.stored.zoomAreas;
    const zoomAreas: Record<string, unknown> = isObject(stored) ? { ...stored } : {};
    // eslint-disable-next-line @typescript-eslint/no-dynamic-delete -- the stored settings are plain JSON
    if (area === undefined) delete zoomAreas[key];
    else zoomAreas[key] = { x: area.x, y: area.y, w: area.w };
    this.lay({ zoomAreas });
  }

  private lay(changes: StoredSettings): void {
    this.stored = { ...this.stored, ...changes };
    this.settings = readSettings(this.stored, this.mobile);
    this.save();
    for (const listener of [...this.listeners]) listener(this.settings);
  }

  /** Writes the whole record, carried keys included; a failure leaves the record in memory current. */
  save(): void {
    writeText(SETTINGS_KEY, JSON.stringify(this.stored), this.storage);
  }

  /** Calls `listener` after every change; answers the function that stops it. */
  subscribe(listener: (settings: Settings) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

/**
 * The shell's settings: the store is made at the first render and saved right after it;
 * the component renders again after every change.
 */
export function useSettingsStore(): readonly [Settings, SettingsStore] {
  const [store] = useState(() => new SettingsStore());
  const [settings, setSettings] = useState(store.current);
  useEffect(() => {
    store.save();
    setSettings(store.current);
    return store.subscribe(setSettings);
  }, [store]);
  return [settings, store];
}

/** Whether the smaller screen side is at least 600 CSS pixels; true when the size is unknown. */
export function isLargeScreen(size: { width: number; height: number } | undefined): boolean {
  if (!size || !Number.isFinite(size.width) || !Number.isFinite(size.height)) return true;
  return Math.min(size.width, size.height) >= 600;
}

function screenSize(): { width: number; height: number } | undefined {
  try {
    return globalThis.screen ? { width: globalThis.screen.width, height: globalThis.screen.height } : undefined;
  } catch {
    return undefined;
  }
}

/** Fixed when the script starts. */
export const largeScreen: boolean = isLargeScreen(screenSize());
