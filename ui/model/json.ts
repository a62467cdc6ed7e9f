// JSON reading and writing that keeps each object's members in document order.
//
// Plain objects list integer-like keys ("5") before all others, so an object whose
// keys include such ids would come back reordered from JSON.parse. The instrument
// signature and the written "instrument.json" depend on the order the document gave,
// so objects holding integer-like keys carry that order under a hidden symbol.
// A repeated key keeps the position of its first occurrence and the value of its
// last one, as JSON.parse does.

const ORDER: unique symbol = Symbol('memberOrder');

type Ordered = Record<string, unknown> & { [ORDER]?: string[] };

const decoder = new TextDecoder('utf-8', { ignoreBOM: false });

/** UTF-8 to text: a leading byte-order mark is dropped, malformed sequences become U+FFFD. */
export function decodeUtf8(bytes: Uint8Array): string {
  return decoder.decode(bytes);
}

const INDEX_KEY = /^(?:0|[1-9][0-9]*)$/;
// A key spelled with digits only (plain or as \u003X escapes), followed by a colon.
const DIGIT_KEY = /"(?=[0-9\\])(?:[0-9]|\\u003[0-9])+"[ \t\n\r]*:/;

/** Parses JSON text; objects keep their members' document order for `memberOrder`. */
export function parseJson(text: string): unknown {
  // The engine's own parser reads the values (and refuses what is not JSON) many times
  // faster than one written here; without integer-like keys it also keeps document order.
  const value: unknown = JSON.parse(text);
  if (!DIGIT_KEY.test(text)) return value;
  // A repeated name leaves a value out of the parsed tree, so the scanned objects no longer
  // pair with the parsed ones: such a text is parsed again by the order-keeping parser.
  return orderMembers(value, scanObjects(text)) ? value : new OrderedParser(text).parseDocument();
}

/**
 * For every object of a valid JSON text, in the order of its opening braces: its member
 * names in document order when one of them is integer-like, else only how many it has.
 */
function scanObjects(text: string): Array<string[] | number> {
  const objects: Array<string[] | number> = [];
  // Open containers, innermost last: an object's entry in `objects` (-1 for a list), its
  // member count, where its names begin in `names`, and whether one is integer-like.
  const open: Array<{ at: number; count: number; first: number; indexKeys: boolean }> = [];
  const names: string[] = [];
  let expectName = false;
  for (let p = 0; p < text.length; p++) {
    switch (text.charCodeAt(p)) {
      case 0x22: {
        // '"': the string's end is the next quote not escaped.
        const start = p + 1;
        let escaped = false;
        for (p = start; ; p++) {
          const c = text.charCodeAt(p);
          if (c === 0x22) break;
          if (c === 0x5c) {
            escaped = true;
            p++;
          }
        }
        if (!expectName) break;
        const raw = text.slice(start, p);
        const name = escaped ? (JSON.parse(`"${raw}"`) as string) : raw;
        const top = open[open.length - 1]!;
        names.push(name);
        top.count++;
        if (!top.indexKeys && INDEX_KEY.test(name)) top.indexKeys = true;
        expectName = false;
        break;
      }
      case 0x7b: // {
        open.push({ at: objects.length, count: 0, first: names.length, indexKeys: false });
        objects.push(0);
        expectName = true;
        break;
      case 0x5b: // [
        open.push({ at: -1, count: 0, first: names.length, indexKeys: false });
        expectName = false;
        break;
      case 0x7d: {
        // }
        const closed = open.pop()!;
        objects[closed.at] = closed.indexKeys ? names.slice(closed.first) : closed.count;
        names.length = closed.first;
        break;
      }
      case 0x5d: // ]
        open.pop();
        break;
      case 0x2c: // ,
        expectName = open[open.length - 1]!.at >= 0;
        break;
    }
  }
  return objects;
}

/**
 * Gives each parsed object with integer-like names its scanned member order, walking the
 * tree in document order. False when an object's members do not match its scan (a
 * repeated name).
 */
function orderMembers(value: unknown, objects: ReadonlyArray<string[] | number>): boolean {
  let next = 0;
  const walk = (node: unknown): boolean => {
    if (typeof node !== 'object' || node === null) return true;
    if (Array.isArray(node)) return node.every(walk);
    const scanned = objects[next++];
    const keys = Object.keys(node);
    if (typeof scanned === 'number') {
      return scanned === keys.length && keys.every((key) => walk((node as Record<string, unknown>)[key]));
    }
    if (scanned === undefined || scanned.length !== keys.length) return false;
    Object.defineProperty(node, ORDER, { value: scanned, enumerable: false });
    return scanned.every((key) => walk((node as Record<string, unknown>)[key]));
  };
  return walk(value);
}

/** The members of an object in document order (its own enumerable keys when it was built in code). */
export function memberOrder(obj: object): string[] {
  const keys = Object.keys(obj);
  const stored = (obj as Ordered)[ORDER];
  if (stored === undefined) return keys;
  // Members added or removed since parsing: keep the stored order for the survivors, new ones last.
  const present = new Set(keys);
  const order = stored.filter((k) => present.has(k));
  if (order.length !== keys.length) {
    const seen = new Set(order);
    for (const k of keys) if (!seen.has(k)) order.push(k);
  }
  return order;
}

/** Whether a parsed value is a JSON object (not null, not a list). */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Compact JSON text: no white space, members in document order, non-ASCII text unescaped. */
export function compactJson(value: unknown): string {
  return written(value, false);
}

// Built by joining texts: the instrument's signature writes thousands of small values on
// every read of a piece.
function written(value: unknown, inArray: boolean): string {
  if (value === null) return 'null';
  switch (typeof value) {
    case 'number':
      // Shortest number form (as JSON.stringify writes it), non-finite numbers as null.
      return Number.isFinite(value) ? String(value) : 'null';
    case 'boolean':
      return value ? 'true' : 'false';
    case 'string':
      // Only required escapes in text.
      return JSON.stringify(value);
    case 'object': {
      if (Array.isArray(value)) {
        let text = '[';
        for (let i = 0; i < value.length; i++) text += (i > 0 ? ',' : '') + written(value[i], true);
        return text + ']';
      }
      let text = '{';
      let first = true;
      const record = value as Record<string, unknown>;
      for (const key of memberOrder(record)) {
        const member = record[key];
        if (!representable(member)) continue;
        text += (first ? '' : ',') + JSON.stringify(key) + ':' + written(member, false);
        first = false;
      }
      return text + '}';
    }
    default:
      // undefined, functions and symbols: null inside lists, as JSON.stringify writes them.
      return inArray ? 'null' : '';
  }
}

function representable(value: unknown): boolean {
  const t = typeof value;
  return t !== 'undefined' && t !== 'function' && t !== 'symbol';
}

/** Recursive-descent parser used only for documents that repeat a member name beside integer-like keys. */
class OrderedParser {
  private pos = 0;
  // Member names of the objects being parsed, innermost last; saves an array per object.
  private readonly names: string[] = [];

  constructor(private readonly text: string) {}

  parseDocument(): unknown {
    this.skipSpace();
    const value = this.parseValue();
    this.skipSpace();
    if (this.pos < this.text.length) this.fail('Unexpected text after the JSON value');
    return value;
  }

  private fail(message: string): never {
    throw new SyntaxError(`${message} at position ${this.pos}`);
  }

  private skipSpace(): void {
    const t = this.text;
    let p = this.pos;
    for (;;) {
      const c = t.charCodeAt(p);
      if (c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09) p++;
      else break;
    }
    this.pos = p;
  }

  private parseValue(): unknown {
    const c = this.text.charCodeAt(this.pos);
    switch (c) {
      case 0x7b: // {
        return this.parseObject();
      case 0x5b: // [
        return this.parseArray();
      case 0x22: // "
        return this.parseString();
      case 0x74: // t
        return this.parseWord('true', true);
      case 0x66: // f
        return this.parseWord('false', false);
      case 0x6e: // n
        return this.parseWord('null', null);
      default:
        if (c === 0x2d || (c >= 0x30 && c <= 0x39)) return this.parseNumber();
        return this.fail(Number.isNaN(c) ? 'Unexpected end of JSON input' : 'Unexpected character');
    }
  }

  private parseWord<T>(word: string, value: T): T {
    if (!this.text.startsWith(word, this.pos)) this.fail('Unexpected character');
    this.pos += word.length;
    return value;
  }

  private parseObject(): Ordered {
    const obj: Ordered = {};
    const names = this.names;
    const first = names.length;
    let indexKeys = false;
    this.pos++;
    this.skipSpace();
    if (this.text.charCodeAt(this.pos) === 0x7d) {
      this.pos++;
      return obj;
    }
    for (;;) {
      if (this.text.charCodeAt(this.pos) !== 0x22) this.fail('Expected a member name');
      const key = this.parseString();
      this.skipSpace();
      if (this.text.charCodeAt(this.pos) !== 0x3a) this.fail('Expected ":"');
      this.pos++;
      this.skipSpace();
      const value = this.parseValue();
      names.push(key);
      if (key === '__proto__') {
        // An ordinary member, as JSON.parse makes it, not a new prototype.
        Object.defineProperty(obj, key, { value, writable: true, enumerable: true, configurable: true });
      } else {
        obj[key] = value;
        if (!indexKeys && INDEX_KEY.test(key)) indexKeys = true;
      }
      this.skipSpace();
      const c = this.text.charCodeAt(this.pos++);
      if (c === 0x2c) {
        this.skipSpace();
        continue;
      }
      if (c === 0x7d) break;
      this.pos--;
      this.fail('Expected "," or "}"');
    }
    if (indexKeys) Object.defineProperty(obj, ORDER, { value: [...new Set(names.slice(first))], enumerable: false });
    names.length = first;
    return obj;
  }

  private parseArray(): unknown[] {
    const arr: unknown[] = [];
    this.pos++;
    this.skipSpace();
    if (this.text.charCodeAt(this.pos) === 0x5d) {
      this.pos++;
      return arr;
    }
    for (;;) {
      arr.push(this.parseValue());
      this.skipSpace();
      const c = this.text.charCodeAt(this.pos++);
      if (c === 0x2c) {
        this.skipSpace();
        continue;
      }
      if (c === 0x5d) return arr;
      this.pos--;
      this.fail('Expected "," or "]"');
    }
  }

  private parseString(): string {
    const t = this.text;
    const start = ++this.pos;
    let p = start;
    // Fast path: no escapes.
    for (;;) {
      const c = t.charCodeAt(p);
      if (c === 0x22) {
        this.pos = p + 1;
        return t.slice(start, p);
      }
      if (c === 0x5c) break;
      if (c < 0x20 || Number.isNaN(c)) {
        this.pos = p;
        this.fail(Number.isNaN(c) ? 'Unterminated string' : 'Bad control character in string');
      }
      p++;
    }
    let result = t.slice(start, p);
    for (;;) {
      const c = t.charCodeAt(p);
      if (c === 0x22) {
        this.pos = p + 1;
        return result;
      }
      if (Number.isNaN(c) || c < 0x20) {
        this.pos = p;
        this.fail(Number.isNaN(c) ? 'Unterminated string' : 'Bad control character in string');
      }
      if (c !== 0x5c) {
        const runStart = p;
        while (p < t.length) {
          const d = t.charCodeAt(p);
          if (d === 0x22 || d === 0x5c || d < 0x20) break;
          p++;
        }
        result += t.slice(runStart, p);
        continue;
      }
      const e = t.charCodeAt(p + 1);
      p += 2;
      switch (e) {
        case 0x22:
          result += '"';
          break;
        case 0x5c:
          result += '\\';
          break;
        case 0x2f:
          result += '/';
          break;
        case 0x62:
          result += '\b';
          break;
        case 0x66:
          result += '\f';
          break;
        case 0x6e:
          result += '\n';
          break;
        case 0x72:
          result += '\r';
          break;
        case 0x74:
          result += '\t';
          break;
        case 0x75: {
          const hex = t.slice(p, p + 4);
          if (!/^[0-9a-fA-F]{4}$/.test(hex)) {
            this.pos = p;
            this.fail('Bad Unicode escape');
          }
          result += String.fromCharCode(parseInt(hex, 16));
          p += 4;
          break;
        }
        default:
          this.pos = p - 1;
          this.fail('Bad escaped character');
      }
    }
  }

  private parseNumber(): number {
    const t = this.text;
    const start = this.pos;
    let p = start;
    if (t.charCodeAt(p) === 0x2d) p++;
    if (t.charCodeAt(p) === 0x30) p++;
    else {
      const from = p;
      if ((p = this.skipDigits(p)) === from) {
        this.pos = p;
        this.fail('No number after minus sign');
      }
    }
    if (t.charCodeAt(p) === 0x2e) {
      const from = ++p;
      if ((p = this.skipDigits(p)) === from) {
        this.pos = p;
        this.fail('Unterminated fractional number');
      }
    }
    const e = t.charCodeAt(p);
    if (e === 0x65 || e === 0x45) {
      p++;
      const s = t.charCodeAt(p);
      if (s === 0x2b || s === 0x2d) p++;
      const from = p;
      if ((p = this.skipDigits(p)) === from) {
        this.pos = p;
        this.fail('Exponent part is missing a number');
      }
    }
    this.pos = p;
    return Number(t.slice(start, p));
  }

  private skipDigits(p: number): number {
    const t = this.text;
    while (isDigit(t.charCodeAt(p))) p++;
    return p;
  }
}

function isDigit(c: number): boolean {
  return c >= 0x30 && c <= 0x39;
}
