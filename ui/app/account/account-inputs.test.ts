// Hostile input from the two places the account reads from outside: the record as found in
// storage and the service's answers. Many generated cases (a seeded generator, so a failure
// repeats): deep nesting, huge texts, wrong types in every field. Each must end in a clear
// result or error, and a valid sign-in in the record must survive whatever lies beside it.
import { describe, expect, it } from 'vitest';

import { useAccountEnv } from '../testing/account-env';

const env = useAccountEnv();
const hex32 = /^[0-9a-f]{32}$/;

/** A small seeded generator (mulberry32). */
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A hostile JSON value as text: nested deep, long, or of any type. */
function hostileJson(next: () => number): string {
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)]!;
  const depth = pick([1, 10, 1000, 100_000]);
  switch (pick(['array', 'object', 'text', 'number', 'plain'] as const)) {
    case 'array':
      return '['.repeat(depth) + ']'.repeat(depth);
    case 'object':
      return '{"a":'.repeat(depth) + '1' + '}'.repeat(depth);
    case 'text':
      return JSON.stringify(
        pick(['', 'protected:v1:', 'protected:v1:!!', '\u202e', 'x'.repeat(pick([10, 70_000, 1 << 20]))]),
      );
    case 'number':
      return pick(['0', '-1', '1e308', '-1e-308', '12345678901', '0.5']);
    case 'plain':
      return pick(['null', 'true', 'false', '""', '[]', '{}']);
  }
}

const recordFields = ['deviceId', 'refresh', 'token', 'expires', 'email', '__proto__', 'constructor', 'locked'];
const answerFields = [
  'status',
  'refresh_token',
  'token',
  'expires',
  'email',
  'items',
  'page',
  'pages',
  'id',
  'title',
  'composer',
];

/** An object text with some of `fields` set to hostile values. */
function hostileRecord(next: () => number, keep: Record<string, unknown> = {}, fields = recordFields): string {
  const parts = Object.entries(keep).map(([key, value]) => `${JSON.stringify(key)}:${JSON.stringify(value)}`);
  for (const field of fields)
    if (!(field in keep) && next() < 0.5) parts.push(`${JSON.stringify(field)}:${hostileJson(next)}`);
  return `{${parts.join(',')}}`;
}

describe('the account record as found in storage', () => {
  it('reads any stored text as a record with a valid device id, and never fails', async () => {
    const next = random(1);
    for (let round = 0; round < 150; round++) {
      const text = next() < 0.2 ? hostileJson(next) : hostileRecord(next);
      env.storage.setItem('velmora.account', text);
      const record = await env.modules.account.readAccount();
      expect(record.deviceId, text.slice(0, 80)).toMatch(/^.{8,}$/);
      expect(typeof (await env.modules.account.accountInfo()).signedIn).toBe('boolean');
      // The record as written back is plain JSON that reads as the same record.
      expect(await env.modules.account.readAccount()).toEqual(record);
    }
  });

  it('keeps a valid sign-in whatever lies in the other fields', async () => {
    await env.modules.account.writeAccount({
      deviceId: 'd'.repeat(32),
      refresh: 'rt_kept',
      token: 'at_kept',
      expires: 5,
    });
    const sealed = env.stored() ?? {};
    const next = random(2);
    for (let round = 0; round < 100; round++) {
      const keep = {
        refresh: sealed.refresh,
        token: sealed.token,
        ...(next() < 0.5 ? { deviceId: sealed.deviceId } : {}),
      };
      env.storage.setItem('velmora.account', hostileRecord(next, keep));
      const record = await env.modules.account.readAccount();
      expect(record).toMatchObject({ refresh: 'rt_kept', token: 'at_kept' });
      expect(record.deviceId).toMatch(keep.deviceId === undefined ? /^.{8,}$/ : hex32);
      expect(env.stored()).toMatchObject({ refresh: sealed.refresh, token: sealed.token });
    }
  });
});

describe('the service answers', () => {
  it('of the library list read as a bounded page, whatever they hold', () => {
    const next = random(3);
    const parsed = (text: string): unknown => {
      try {
        return JSON.parse(text);
      } catch {
        return text;
      }
    };
    // Items drawn from a pool of hostile values, with well-formed ones among them.
    const pool = [
      ...Array.from({ length: 30 }, () => parsed(hostileRecord(next, {}, answerFields))),
      ...Array.from({ length: 10 }, (_, i) => ({ id: `p${i}`, title: `Piece ${i}` })),
    ];
    for (let round = 0; round < 100; round++) {
      const answer = parsed(hostileRecord(next, {}, answerFields));
      const items = Array.from({ length: Math.floor(next() * 250) }, () => pool[Math.floor(next() * pool.length)]);
      const page = env.modules.library.readLibraryPage({ ...(answer as object), items });
      expect(page.items.length).toBeLessThanOrEqual(env.modules.library.maxItemsPerPage);
      for (const value of [page.page, page.pages]) {
        expect(Number.isInteger(value) && value >= 1 && value <= env.modules.library.maxPageNumber).toBe(true);
      }
      for (const item of page.items) expect([typeof item.id, typeof item.title]).toEqual(['string', 'string']);
    }
  });

  it('of a pairing poll give a status and store nothing but an approved sign-in', async () => {
    const { deviceCode } = await env.modules.pairing.startPairing();
    const next = random(4);
    for (let round = 0; round < 30; round++) {
      const before = env.stored();
      const body = next() < 0.3 ? hostileJson(next) : hostileRecord(next, {}, answerFields);
      env.service.misbehave('/api/app/device/poll', { status: 200, body });
      const status = await env.modules.pairing.pollPairing(deviceCode);
      let answer: Record<string, unknown> = {};
      try {
        answer = JSON.parse(body) as Record<string, unknown>;
      } catch {
        // read as an empty record
      }
      if (answer?.status === 'approved' && typeof answer.refresh_token === 'string') {
        expect(['approved', 'unstored']).toContain(status);
        await env.modules.tokens.signOutAccount();
      } else {
        expect(['pending', 'expired', 'denied']).toContain(status);
        expect(env.stored()).toEqual(before);
      }
    }
  });
});
