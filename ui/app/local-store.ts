// The page's local storage as the interface uses it: every record is one text under one key,
// and storage that is missing, full or refusing access never stops the interface.

/** The part of the web platform's `Storage` that the interface uses; tests pass a map. */
export interface TextStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The page's local storage, or none where the page may not use it (reading it can throw). */
export function pageStorage(): TextStorage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

/** The text stored under `key`; null when there is none or it cannot be read. */
export function readText(key: string, storage: TextStorage | undefined = pageStorage()): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `text` under `key`; answers whether it was written. */
export function writeText(key: string, text: string, storage: TextStorage | undefined = pageStorage()): boolean {
  if (!storage) return false;
  try {
    storage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}
