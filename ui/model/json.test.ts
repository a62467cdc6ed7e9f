import { describe, expect, it } from 'vitest';
import { compactJson, decodeUtf8, memberOrder, parseJson } from './json';

const utf8 = (text: string): Uint8Array => new TextEncoder().encode(text);

describe('decodeUtf8', () => {
  it.each([
    ['a leading byte-order mark is dropped', [0xef, 0xbb, 0xbf, 0x7b, 0x7d], '{}'],
    ['a byte-order mark later on stays', [0x41, 0xef, 0xbb, 0xbf], 'A\uFEFF'],
    ['a stray continuation byte', [0x41, 0x80, 0x42], 'A\uFFFDB'],
    ['an invalid lead byte', [0xff, 0x41], '\uFFFDA'],
    ['a truncated sequence at the end', [0x41, 0xe2, 0x80], 'A\uFFFD'],
    ['an overlong encoding', [0xc0, 0xaf], '\uFFFD\uFFFD'],
    ['an encoded surrogate', [0xed, 0xa0, 0x80], '\uFFFD\uFFFD\uFFFD'],
    ['multi-byte text', [...utf8('Кнопковий 4′ ♯')], 'Кнопковий 4′ ♯'],
  ])('%s', (_name, bytes, text) => {
    expect(decodeUtf8(new Uint8Array(bytes))).toBe(text);
  });
});

describe('parseJson', () => {
  it.each([
    ['plain names', '{"x":1,"b":2,"a":3}', ['x', 'b', 'a']],
    ['integer-like names after others', '{"x":1,"10":2,"5":3,"a":4}', ['x', '10', '5', 'a']],
    ['integer-like names written as escapes', '{"x":1,"\\u0035":2}', ['x', '5']],
    ['names that only look numeric', '{"x":1,"05":2,"-1":3,"1.5":4}', ['x', '05', '-1', '1.5']],
    ['a repeated name keeps its first place', '{"7":1,"x":2,"7":3}', ['7', 'x']],
    ['a repeated name without integer-like names', '{"b":1,"a":2,"b":3}', ['b', 'a']],
    [
      'escaped quotes and backslashes in names',
      '{"a\\"1":1,"2\\\\":{"9":[]},"\\u0031":3,"0":"}"}',
      ['a"1', '2\\', '1', '0'],
    ],
    ['a repeated name in a nested object', '{"5":{"b":1,"b":2,"1":3},"x":{"9":0},"3":[]}', ['5', 'x', '3']],
  ])('keeps document order: %s', (_name, text, order) => {
    const value = parseJson(text) as Record<string, unknown>;
    expect(memberOrder(value)).toEqual(order);
  });

  it('lets the later of two equal names win, as JSON.parse does', () => {
    for (const text of ['{"7":1,"x":2,"7":3}', '{"b":1,"a":2,"b":3}']) {
      expect(parseJson(text)).toEqual(JSON.parse(text));
    }
  });

  it('keeps the order of objects beside and after one that repeats a name', () => {
    const text = '{"1":{"a":{"2":0,"1":0}},"x":[{"7":0,"y":1}],"1":{"3":0,"b":{"8":0,"c":0}},"w":{"4":0,"d":0}}';
    const value = parseJson(text) as Record<string, Record<string, unknown>>;
    expect(value).toEqual(JSON.parse(text));
    expect(memberOrder(value)).toEqual(['1', 'x', 'w']);
    expect(memberOrder(value['1']!)).toEqual(['3', 'b']);
    expect(memberOrder(value['1']!.b as object)).toEqual(['8', 'c']);
    expect(memberOrder((value.x as unknown as object[])[0]!)).toEqual(['7', 'y']);
    expect(memberOrder(value.w!)).toEqual(['4', 'd']);
  });

  it('keeps the order of nested objects inside lists', () => {
    const value = parseJson('{"map":[{"z":0,"3":1,"1":2}],"5":{"b":1,"2":2}}') as {
      map: Array<Record<string, unknown>>;
      5: Record<string, unknown>;
    };
    expect(memberOrder(value)).toEqual(['map', '5']);
    expect(memberOrder(value.map[0]!)).toEqual(['z', '3', '1']);
    expect(memberOrder(value[5])).toEqual(['b', '2']);
  });

  it.each([
    ['without integer-like names', { a: [1, -0.5, 2e-7, 1e21, true, false, null], s: 'é\n"\\\u0001\u2028', o: {} }],
    ['with integer-like names', { 3: [1, -0.5, 2e-7, 1e21, true, false, null], s: 'é\n"\\\u0001\u2028', o: { 0: [] } }],
  ])('gives the values JSON.parse gives, %s', (_name, value) => {
    const text = JSON.stringify(value, null, 2);
    expect(parseJson(text)).toEqual(JSON.parse(text));
  });

  it('reads escapes and surrogate pairs in the order-keeping parser', () => {
    const text = '{"1":"\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83c\\udfb5 😀"}';
    expect(parseJson(text)).toEqual(JSON.parse(text));
  });

  it('keeps "__proto__" an ordinary member', () => {
    for (const text of ['{"__proto__":{"polluted":1}}', '{"1":0,"__proto__":{"polluted":1}}']) {
      const value = parseJson(text) as Record<string, unknown>;
      expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
      expect(Object.keys(value)).toContain('__proto__');
      expect((value as { polluted?: unknown }).polluted).toBeUndefined();
    }
  });

  it.each([
    '',
    '{',
    '{"1":}',
    '{"1":1,}',
    '[1,]',
    '{"1":01}',
    '{"1":-}',
    '{"1":1.}',
    '{"1":1e}',
    '{"1":+1}',
    '{"1":"a\tb"}',
    '{"1":"\\x"}',
    '{"1":"\\u12"}',
    '{"1":"open}',
    '{"1":tru}',
    '{"1":1} x',
    "{'1':1}",
    '{1:1}',
  ])('rejects %j with a SyntaxError', (text) => {
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
    expect(() => parseJson(text)).toThrow(SyntaxError);
  });

  it('accepts any JSON value at the top', () => {
    for (const text of [' null ', '3', '"x"', '[]', '\n{"1":[]}\t']) {
      expect(parseJson(text)).toEqual(JSON.parse(text));
    }
  });
});

describe('memberOrder', () => {
  it('follows members added or removed after parsing', () => {
    const value = parseJson('{"x":1,"5":2,"y":3}') as Record<string, unknown>;
    delete value.y;
    value['2'] = 4;
    value.z = 5;
    expect(memberOrder(value)).toEqual(['x', '5', '2', 'z']);
  });

  it('is the key order for objects built in code', () => {
    expect(memberOrder({ b: 1, a: 2 })).toEqual(['b', 'a']);
  });
});

describe('compactJson', () => {
  it('writes integer-like names back in document order', () => {
    const text = '{"map":{"x":{"pitches":[60],"match":"exact"},"12":{"match":"exact","pitches":[61]},"3":{}}}';
    expect(compactJson(parseJson(text))).toBe(text);
  });

  it.each([
    ['0.5', '5e-1'],
    ['4', '4.0'],
    ['-12', '-1.2e1'],
    ['100', '1E2'],
    ['0', '-0'],
  ])('writes the number %s for %s', (written, read) => {
    expect(compactJson(parseJson(`[${read}]`))).toBe(`[${written}]`);
  });

  it('leaves non-ASCII text unescaped and drops white space', () => {
    expect(compactJson(parseJson('{ "uk" : "М\'який (4′)" ,\n "en": [ 1 , "♯" ] }'))).toBe(
      '{"uk":"М\'який (4′)","en":[1,"♯"]}',
    );
  });

  it('skips undefined members and writes undefined list items as null', () => {
    expect(compactJson({ a: undefined, b: [undefined, 1] })).toBe('{"b":[null,1]}');
  });

  it.each([
    [
      'numbers in their shortest form, non-finite ones as null',
      [-0, 0.1, 1e21, 1e-7, -5e-324, NaN, Infinity, -Infinity],
    ],
    ['texts with the escapes they need', ['"\\/\b\f\n\r\t', '\u0000\u001f', '\ud800 lone', 'ok \ud83c\udfb9']],
    ['truth values, null and empty lists and records', [true, false, null, [], {}, [[]], { a: {} }]],
    [
      'functions and symbols as null in lists and left out of records',
      [() => 1, Symbol('s'), { f: () => 1, s: Symbol('s'), k: 1 }],
    ],
  ])('writes %s as JSON.stringify does', (_, value) => {
    expect(compactJson(value)).toBe(JSON.stringify(value));
  });
});
