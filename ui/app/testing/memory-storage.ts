// Local storage for tests: a map, or a storage that refuses every access.
import type { TextStorage } from '../local-store';

export class MemoryStorage implements TextStorage {
  readonly items = new Map<string, string>();
  /** The longest text one key may hold, as a full storage refuses more; none by default. */
  quota = Infinity;

  constructor(initial: Record<string, string> = {}) {
    for (const [key, value] of Object.entries(initial)) this.items.set(key, value);
  }

  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (value.length > this.quota) throw new DOMException('quota exceeded', 'QuotaExceededError');
    this.items.set(key, value);
  }
}

export const refusingStorage: TextStorage = {
  getItem() {
    throw new DOMException('access denied', 'SecurityError');
  },
  setItem() {
    throw new DOMException('quota exceeded', 'QuotaExceededError');
  },
};
