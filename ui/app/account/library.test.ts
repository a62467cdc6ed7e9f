import { describe, expect, it, vi } from 'vitest';

import { readPiece } from '../../model/reader';
import { maxUnpackedBytes } from '../../model/archive-size';
import { demoLibrary } from '../testing/stand-in-service';
import { useAccountEnv } from '../testing/account-env';

const env = useAccountEnv();
const listPath = '/api/app/library/list';
const refreshPath = '/api/app/refresh';

async function failureOf(call: Promise<unknown>): Promise<string> {
  try {
    await call;
  } catch (error) {
    return error instanceof env.modules.library.ServiceError ? error.kind : `not a ServiceError: ${String(error)}`;
  }
  return 'no failure';
}

describe('a library call', () => {
  it('sends the token first, then the fields', async () => {
    await env.signIn();
    await env.modules.library.libraryList('waltz', 1);
    const seen = env.service.requests.at(-1);
    expect(seen?.path).toBe(listPath);
    expect(Object.keys(seen?.body ?? {})).toEqual(['token', 'q', 'page']);
    expect(seen?.body).toEqual({ token: env.service.issued.access[0], q: 'waltz', page: 1 });
  });

  it('is repeated once after a forced refresh when its token is refused', async () => {
    await env.signIn();
    env.service.misbehave(listPath, { status: 401 });
    const page = await env.modules.library.libraryList('', 1);
    expect(page.items).toHaveLength(2);
    expect(env.service.count(listPath)).toBe(2);
    expect(env.service.count(refreshPath)).toBe(1);
    expect(env.service.requests.at(-1)?.body?.token).toBe(env.service.issued.access.at(-1));
  });

  it.each([
    ['refused twice', 'signed-out', () => env.service.misbehave(listPath, { status: 401 }, 2)],
    ['answered 403', 'locked', () => (env.service.access = 'locked')],
    ['answered 500', 'failed', () => env.service.misbehave(listPath, { status: 500 })],
    ['answered 404', 'failed', () => env.service.misbehave(listPath, { status: 404 })],
    ['not answered', 'offline', () => env.service.misbehave(listPath, 'drop')],
    [
      'refused and its refresh answered 500',
      'offline',
      () => {
        env.service.misbehave(listPath, { status: 401 });
        env.service.misbehave(refreshPath, { status: 500 });
      },
    ],
    [
      'refused and its refresh token refused',
      'signed-out',
      () => {
        env.service.misbehave(listPath, { status: 401 });
        env.service.revokeRefreshTokens();
      },
    ],
  ])('%s fails as %s', async (_case, kind, arrange) => {
    await env.signIn();
    arrange();
    expect(await failureOf(env.modules.library.libraryList('', 1))).toBe(kind);
  });

  it('gives up on an answer that stalls after its headers at the time limit, not sooner', async () => {
    await env.signIn();
    env.service.misbehave(listPath, { declaredLength: 1000 });
    const { readAnswer, ServiceUnreachable } = await import('./service');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const response = await env.modules.library.libraryCall('list', { q: '', page: 1 }, 300);
      const outcome = readAnswer(response).then(
        () => 'read',
        (error: unknown) => (error instanceof ServiceUnreachable ? 'given up' : `failed: ${String(error)}`),
      );
      await vi.advanceTimersByTimeAsync(299);
      expect(await Promise.race([outcome, Promise.resolve('waiting')])).toBe('waiting');
      await vi.advanceTimersByTimeAsync(1);
      expect(await outcome).toBe('given up');
    } finally {
      vi.useRealTimers();
    }
  });

  it('gives up a request that is never answered 20 s after sending it, not sooner', async () => {
    await env.signIn();
    env.service.misbehave(listPath, 'stall');
    const sent = env.service.count(listPath) + 1;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const outcome = failureOf(env.modules.library.libraryList('', 1));
      for (let i = 0; i < 200 && env.service.count(listPath) < sent; i++)
        await new Promise((done) => setImmediate(done));
      expect(env.service.count(listPath)).toBe(sent);
      await vi.advanceTimersByTimeAsync(19_999);
      expect(await Promise.race([outcome, Promise.resolve('waiting')])).toBe('waiting');
      await vi.advanceTimersByTimeAsync(1);
      expect(await outcome).toBe('offline');
    } finally {
      vi.useRealTimers();
    }
  });

  it('fails as signed-out and sends nothing when nobody is signed in', async () => {
    expect(await failureOf(env.modules.library.libraryList('', 1))).toBe('signed-out');
    expect(env.service.requests).toEqual([]);
  });

  it('after a refused refresh token leaves the device signed out', async () => {
    await env.signIn();
    const { deviceId } = await env.modules.account.readAccount();
    env.service.expireTokens();
    env.service.revokeRefreshTokens();
    expect(await failureOf(env.modules.library.libraryList('', 1))).toBe('signed-out');
    expect(env.stored()).toEqual({ deviceId });
  });
});

describe('the library status', () => {
  it('is true only for an available library, and any failure is false', async () => {
    expect(await env.modules.library.libraryStatus()).toBe(false);
    expect(env.service.requests).toEqual([]);
    await env.signIn();
    expect(await env.modules.library.libraryStatus()).toBe(true);
    env.service.access = 'unavailable';
    expect(await env.modules.library.libraryStatus()).toBe(false);
    env.service.access = 'locked';
    expect(await env.modules.library.libraryStatus()).toBe(false);
    env.service.access = 'granted';
    env.service.misbehave('/api/app/library/status', { status: 200, body: '{"available":"yes"}' });
    expect(await env.modules.library.libraryStatus()).toBe(false);
    env.service.misbehave('/api/app/library/status', 'drop');
    expect(await env.modules.library.libraryStatus()).toBe(false);
  });
});

describe('a list answer', () => {
  it('pages through the library and searches it', async () => {
    await env.signIn();
    const first = await env.modules.library.libraryList('', 1);
    expect(first).toMatchObject({ page: 1, pages: 2 });
    expect(first.items.map((item) => item.title)).toEqual(['Waltz for Buttons', 'Piano Accordion Study']);
    expect((await env.modules.library.libraryList('', 2)).items.map((item) => item.title)).toEqual(['Ode to Joy']);
    expect((await env.modules.library.libraryList('beethoven', 1)).items).toEqual([
      {
        id: 'piece-ode-to-joy',
        title: 'Ode to Joy',
        composer: 'L. van Beethoven',
        arranger: 'Velmora',
        instruments: 'Button accordion',
      },
    ]);
  });

  it.each([
    [{}, { items: [], page: 1, pages: 1 }],
    [
      { items: 'none', page: 0, pages: -2 },
      { items: [], page: 1, pages: 1 },
    ],
    [
      { items: [], page: 2.5, pages: '3' },
      { items: [], page: 1, pages: 1 },
    ],
    [
      { items: [], page: 3, pages: 4 },
      { items: [], page: 3, pages: 4 },
    ],
    [
      { items: [], page: 1, pages: 1e308 },
      { items: [], page: 1, pages: 10_000 },
    ],
    [
      { items: [], page: 2 ** 60, pages: Infinity },
      { items: [], page: 10_000, pages: 1 },
    ],
    [
      {
        items: [
          { id: 'a', title: 'Kept', composer: 'C', arranger: 7, instruments: null, extra: 1 },
          { id: 5, title: 'Numeric id' },
          { id: 'b' },
          { title: 'No id' },
          null,
          'text',
          { id: 'c', title: '' },
        ],
        page: 1,
        pages: 1,
      },
      {
        items: [
          { id: 'a', title: 'Kept', composer: 'C' },
          { id: 'c', title: '' },
        ],
        page: 1,
        pages: 1,
      },
    ],
  ])('%j reads as %j', (answer, page) => {
    expect(env.modules.library.readLibraryPage(answer)).toEqual(page);
  });

  it('shows at most a page of items, however many the answer holds', () => {
    const items = Array.from({ length: 100_000 }, (_, i) => ({ id: `p${i}`, title: `Piece ${i}` }));
    const page = env.modules.library.readLibraryPage({ items, page: 1, pages: 1 });
    expect(page.items).toHaveLength(env.modules.library.maxItemsPerPage);
    expect(page.items.at(-1)).toEqual({ id: 'p99', title: 'Piece 99' });
  });

  it.each([
    ['announces', { declaredLength: 4 * 1024 * 1024 + 1 }],
    ['streams', { streamedLength: 64 * 1024 * 1024 }],
  ] as const)('that %s more than 4 MiB is refused as failed, unread', async (_case, mischief) => {
    await env.signIn();
    env.service.misbehave(listPath, mischief);
    expect(await failureOf(env.modules.library.libraryList('', 1))).toBe('failed');
    // The stand-in saw the connection closed long before 64 MiB went out.
    await expect.poll(() => env.service.requests.at(-1)?.abandoned).toBeDefined();
  });
});

describe('a library file', () => {
  it('is the piece archive, which the reader opens', async () => {
    await env.signIn();
    const bytes = await env.modules.library.libraryFile('piece-ode-to-joy');
    const expected = demoLibrary().find((item) => item.id === 'piece-ode-to-joy')?.file;
    expect(bytes).toEqual(expected);
    expect(readPiece(bytes).doc.score.events.length).toBeGreaterThan(0);
  });

  it.each([
    ['announces', { declaredLength: maxUnpackedBytes + 1 }],
    ['streams', { streamedLength: maxUnpackedBytes + 1 }],
  ] as const)('is refused as failed when it %s more bytes than the reader accepts', async (_case, mischief) => {
    await env.signIn();
    env.service.misbehave('/api/app/library/file', mischief);
    expect(await failureOf(env.modules.library.libraryFile('piece-ode-to-joy'))).toBe('failed');
  });
});
