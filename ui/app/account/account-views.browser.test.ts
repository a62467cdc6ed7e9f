// The account group and the library dialog in Chromium, against the stand-in service over
// real HTTP, with the page's clock in the test's hands: polling schedules, the search delay
// and stale answers are checked to the millisecond.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { useAudioPage } from '../../testing/browser';
import type * as ViewsPage from '../testing/account-views-page';
import { type StandInService, startStandInService } from '../testing/stand-in-service';

const page = useAudioPage();
let service: StandInService;

type Views = typeof ViewsPage;
type Callable = { [K in keyof Views]: Views[K] extends (...args: never[]) => unknown ? K : never }[keyof Views];

/** Calls a function of the page-side harness with JSON arguments. */
function views<K extends Callable>(name: K, ...args: Parameters<Views[K]>): Promise<Awaited<ReturnType<Views[K]>>> {
  return page.page.evaluate(
    ([fn, list]) =>
      (globalThis as unknown as { views: Record<string, (...a: unknown[]) => unknown> }).views[fn]!(...list),
    [name, args] as const,
  ) as Promise<Awaited<ReturnType<Views[K]>>>;
}

const recorded = () => page.page.evaluate(() => (globalThis as unknown as { views: Views }).views.recorded);

/** Waits (in real time, while the page's clock stands still) until `probe` holds. */
async function until(what: string, probe: () => Promise<boolean>): Promise<void> {
  for (const end = Date.now() + 20_000; Date.now() < end;) {
    if (await probe()) return;
    await new Promise((done) => setTimeout(done, 10));
  }
  throw new Error(`timed out waiting for ${what}; shown: ${(await views('texts')).join(' | ')}`);
}

const shows = (text: string) => until(`"${text}"`, async () => (await views('texts')).includes(text));
const advance = (ms: number) => page.page.clock.runFor(ms);
// The search field is focused in the dialog's first frame.
async function showDialog(): Promise<void> {
  await views('showDialog');
  await advance(100);
}
const polls = () => service.count('/api/app/device/poll');
/** Waits until the service has seen `count` polls. */
const sent = (count: number) => until(`poll ${count}`, async () => polls() === count);
/** Waits until the service has seen `count` polls and the page has taken the last one's outcome. */
async function polled(count: number): Promise<void> {
  await sent(count);
  await until(`the outcome of poll ${count}`, async () => (await recorded()).pollsTaken === count);
}
const lists = () => service.count('/api/app/library/list');

beforeAll(async () => {
  service = await startStandInService();
  await page.page.clock.install();
  await page.page.clock.pauseAt(Date.now() + 1000);
  await page.page.evaluate((base) => Object.assign(globalThis, { velmoraTestService: base }), service.base);
  await page.run(async ({ load }) => {
    Object.assign(globalThis, { views: await load('/ui/app/testing/account-views-page.tsx') });
  });
}, 60_000);

afterAll(async () => {
  await service?.close();
});

beforeEach(async () => {
  await views('reset');
  service.requests.splice(0);
  service.access = 'granted';
  service.pairing = { interval: undefined, expiresIn: undefined };
});

const signedOut = { signedIn: false, email: null };

async function startPairingInPanel(): Promise<string> {
  await views('showPanel', signedOut);
  await views('click', 'Sign in with the browser');
  await shows('The sign-in page has opened. Confirm this code on it:');
  return service.userCodes.at(-1)!;
}

describe('the account group', () => {
  it('shows the code, opens the sign-in page and signs in when the code is confirmed, sending no cookie', async () => {
    // A cookie the browser holds for the service's host is never sent with a service request.
    await page.page.context().addCookies([{ name: 'session', value: 'kept-by-the-browser', url: service.base }]);
    const code = await startPairingInPanel();
    expect(await views('texts')).toEqual([
      'Account',
      'The sign-in page has opened. Confirm this code on it:',
      code,
      'Open the sign-in page',
      'Cancel',
    ]);
    expect((await recorded()).opened).toEqual([`${service.signInPage}?code=${code}`]);
    await views('click', 'Open the sign-in page');
    expect((await recorded()).opened).toHaveLength(2);

    // The first poll goes out 3 s after the code is shown, not before.
    await advance(2999);
    expect(polls()).toBe(0);
    await advance(1);
    await polled(1);
    service.approve(code);
    await advance(3000);
    await until('the approval', async () => (await recorded()).changes === 1);
    // Until the shell's check has read the record, the group invites to sign in.
    expect(await views('texts')).toContain('Sign in with the browser');
    await views('showPanel', { signedIn: true, email: 'learner@example.com' });
    expect(await views('texts')).toEqual(['Account', 'Signed in as \u2068learner@example.com\u2069', 'Sign out']);
    await views('click', 'Sign out');
    expect((await recorded()).signOuts).toBe(1);
    expect(service.requests.length).toBeGreaterThan(2);
    for (const seen of service.requests) expect(seen.cookie).toBeUndefined();
  });

  it('keeps its schedule while the shell redraws it, and ends at the deadline', async () => {
    service.pairing = { interval: 2, expiresIn: 7 };
    await startPairingInPanel();
    // The shell redraws several times a second while a piece plays.
    for (let step = 0; step < 19; step++) {
      await views('showPanel', signedOut);
      await advance(100);
    }
    expect(polls()).toBe(0);
    await advance(100);
    await polled(1);
    for (const due of [2, 3]) {
      await advance(2000);
      await polled(due);
    }
    // The poll at 8 s is answered "pending" past the 7 s deadline.
    await advance(2000);
    await shows('The time to sign in has run out. Try again.');
    expect(polls()).toBe(4);
    expect(await views('enabled', 'Sign in with the browser')).toBe(true);
    await advance(10_000);
    expect(polls()).toBe(4);
  });

  it('says so when the user declines', async () => {
    const code = await startPairingInPanel();
    service.deny(code);
    await advance(3000);
    await shows('Sign-in was declined.');
  });

  it('asks again after a poll that did not reach the service until the deadline; a stalled poll ends at the request limit', async () => {
    service.pairing = { interval: 1, expiresIn: 5 };
    await startPairingInPanel();
    service.misbehave('/api/app/device/poll', 'drop', 2);
    for (let due = 1; due <= 2; due++) {
      await advance(1000);
      await polled(due);
    }
    // Never answered: the request gives up at its limit, which lies past the deadline.
    service.misbehave('/api/app/device/poll', 'stall');
    await advance(1000);
    await sent(3);
    await advance(19_000);
    expect(await views('texts')).toContain('Cancel');
    await advance(1000);
    await shows('The time to sign in has run out. Try again.');
    expect(polls()).toBe(3);
  });

  it('stops polling when the pairing is cancelled, and a late approval stores nothing', async () => {
    const code = await startPairingInPanel();
    service.approve(code);
    const release = service.hold('/api/app/device/poll');
    await advance(3000);
    await until('the held poll', async () => polls() === 1);
    await views('click', 'Cancel');
    release();
    await advance(30_000);
    expect(polls()).toBe(1);
    expect((await recorded()).changes).toBe(0);
    expect(await page.page.evaluate(() => localStorage.getItem('velmora.account'))).not.toContain('refresh');
    expect(await views('texts')).toContain('Sign in with the browser');
  });

  it('stops polling when the settings panel closes; reopened, it invites to sign in again', async () => {
    await startPairingInPanel();
    await views('hide');
    await advance(30_000);
    expect(polls()).toBe(0);
    await views('showPanel', signedOut);
    expect(await views('texts')).toContain('Sign in with the browser');
  });

  it('says the site cannot be reached when pairing cannot start', async () => {
    service.misbehave('/api/app/device/start', { status: 503 });
    await views('showPanel', signedOut);
    await views('click', 'Sign in with the browser');
    await shows('Cannot reach the site. Try again.');
    expect(await views('enabled', 'Sign in with the browser')).toBe(true);
    expect((await recorded()).opened).toEqual([]);
  });
});

describe('the library dialog', () => {
  beforeEach(async () => {
    // Signed in through the service, as the account group would have done.
    service.approve(await views('startSignIn'));
    await views('finishSignIn');
  });

  it('lists a page of pieces with their details and focuses the search', async () => {
    await showDialog();
    await shows('Waltz for Buttons');
    expect(await views('focusedClass')).toBe('library-search');
    expect(await views('texts', '.library-item *')).toEqual([
      'Waltz for Buttons',
      '\u2068Velmora\u2069',
      'Button accordion (B-griff)',
      'Piano Accordion Study',
      'arr. \u2068M. Reed\u2069',
      'Piano accordion',
    ]);
    expect(await views('texts', '.library-pages *')).toEqual(['‹', 'Page 1 of 2', '›']);
    expect(await views('enabled', 'Previous page')).toBe(false);
    await views('click', 'Next page');
    await shows('Ode to Joy');
    expect(await views('texts', '.library-item *')).toContain(
      '\u2068L. van Beethoven\u2069 · arr. \u2068Velmora\u2069',
    );
    expect(await views('enabled', 'Next page')).toBe(false);
    expect(await views('enabled', 'Previous page')).toBe(true);
  });

  it('searches 300 ms after the last keystroke, and only when the search changes', async () => {
    await showDialog();
    await shows('Waltz for Buttons');
    const before = lists();
    for (const typed of ['o', 'od', 'ode']) {
      await views('type', typed);
      await advance(200);
    }
    await advance(99);
    expect(lists()).toBe(before);
    await advance(1);
    await shows('Ode to Joy');
    expect(lists()).toBe(before + 1);
    expect(service.requests.at(-1)?.body).toMatchObject({ q: 'ode', page: 1 });
    expect(await views('texts', '.library-pages *')).toEqual([]);
    // One more space on page 1 changes nothing: the next search that changes is the next asked.
    await views('type', 'ode ');
    await advance(300);
    await views('type', 'waltz');
    await advance(300);
    await shows('Waltz for Buttons');
    expect(lists()).toBe(before + 2);
    const asked = service.requests.filter((seen) => seen.path === '/api/app/library/list').slice(-2);
    expect(asked.map((seen) => seen.body?.q)).toEqual(['ode', 'waltz']);
  });

  it("shows an item whose every text is a right-to-left override and 10,000 accented letters cut, the service's names set apart", async () => {
    const hostile = `\u202E${'a\u0301'.repeat(10_000)}`;
    const item = { id: 'hostile', title: hostile, composer: hostile, arranger: hostile, instruments: hostile };
    service.misbehave('/api/app/library/list', {
      status: 200,
      body: JSON.stringify({ items: [item], page: 1, pages: 1 }),
    });
    await showDialog();
    const cut = `${hostile.slice(0, 159)}…`;
    await shows(cut);
    expect(await views('texts', '.library-item *')).toEqual([cut, `\u2068${cut}\u2069 · arr. \u2068${cut}\u2069`, cut]);
  });

  it('goes back to page 1 when the search is retyped on a later page', async () => {
    await showDialog();
    await shows('Waltz for Buttons');
    await views('click', 'Next page');
    await shows('Ode to Joy');
    const before = lists();
    await views('type', ' ');
    await advance(300);
    await shows('Waltz for Buttons');
    expect(lists()).toBe(before + 1);
    expect(service.requests.at(-1)?.body).toMatchObject({ q: '', page: 1 });
  });

  it('shows only the newest answer when a slow one comes last', async () => {
    await showDialog();
    await shows('Waltz for Buttons');
    const release = service.hold('/api/app/library/list');
    await views('type', 'waltz');
    await advance(300);
    await until('the held search', async () => service.requests.at(-1)?.body?.q === 'waltz');
    await views('type', 'ode');
    await advance(300);
    await shows('Ode to Joy');
    release();
    await new Promise((done) => setTimeout(done, 200));
    expect(await views('texts', '.library-item strong')).toEqual(['Ode to Joy']);
  });

  it('says when nothing is found, and when the library is empty', async () => {
    await showDialog();
    await shows('Waltz for Buttons');
    await views('type', 'polka');
    await advance(300);
    await shows('Nothing found.');
    service.misbehave('/api/app/library/list', { status: 200, body: '{"page":1,"pages":1}' });
    await views('type', '');
    await advance(300);
    await shows('There are no pieces in the library yet.');
  });

  it('opens a chosen piece, even when the dialog closed while it downloaded', async () => {
    await showDialog();
    await shows('Waltz for Buttons');
    await views('click', 'Waltz for Buttons');
    await until('the piece', async () => (await recorded()).pieces.length === 1);
    expect((await recorded()).pieces[0]?.title).toBe('Waltz for Buttons');
    // The shell closes the dialog with the piece; the user opens it again for the next one.
    await views('hide');
    await showDialog();
    await shows('Piano Accordion Study');

    const release = service.hold('/api/app/library/file');
    await views('click', 'Piano Accordion Study');
    await shows('Opening…');
    expect(await views('enabled', 'Waltz for Buttons')).toBe(false);
    await views('hide');
    release();
    await until('the second piece', async () => (await recorded()).pieces.length === 2);
    expect((await recorded()).pieces[1]?.title).toBe('Piano Accordion Study');
  });

  it.each([
    ['an unreachable service', 'drop', 'Cannot reach the site. Check the internet and try again.'],
    ['a failure of the service', { status: 500 }, 'Could not load. Try again later.'],
  ] as const)('keeps the list and shows a message for %s', async (_case, mischief, message) => {
    await showDialog();
    await shows('Waltz for Buttons');
    service.misbehave('/api/app/library/file', mischief);
    await views('click', 'Waltz for Buttons');
    await shows(message);
    expect(await views('enabled', 'Waltz for Buttons')).toBe(true);
    service.misbehave('/api/app/library/list', mischief);
    await views('click', 'Next page');
    await shows(message);
    expect(await views('texts', '.library-item strong')).toContain('Waltz for Buttons');
  });

  it('hands back a locked library and a refused sign-in', async () => {
    service.access = 'locked';
    await showDialog();
    await until('locked', async () => (await recorded()).locks === 1);
    service.access = 'granted';
    await views('hide');
    await showDialog();
    await shows('Waltz for Buttons');
    service.misbehave('/api/app/library/file', { status: 401 }, 2);
    await views('click', 'Waltz for Buttons');
    await until('signed out', async () => (await recorded()).locks === 2);
  });

  it('closes with Escape and with its close button', async () => {
    await showDialog();
    await views('pressEscape');
    await views('click', 'Close');
    expect((await recorded()).closes).toBe(2);
  });
});

describe("the shell's library access", () => {
  const statuses = () => service.count('/api/app/library/status');
  const state = () => views('accessState');
  const signIn = async () => {
    service.approve(await views('startSignIn'));
    await views('finishSignIn');
  };

  it('asks nothing of the service while nobody is signed in', async () => {
    await views('showAccess');
    await advance(100);
    await until('the record read', async () => (await state()) !== null);
    expect(await state()).toEqual({ info: { signedIn: false, email: null }, library: false });
    expect(service.requests).toEqual([]);
  });

  it('shows the library once the service says it is available, and asks again only after 5 minutes', async () => {
    await signIn();
    await views('showAccess');
    await advance(100);
    await until('the check', async () => (await state())?.library === true);
    expect(await state()).toEqual({ info: { signedIn: true, email: 'learner@example.com' }, library: true });
    expect(statuses()).toBe(1);
    // The check began within the first 100 ms.
    await advance(300_000 - 200);
    await views('becomeVisible');
    await new Promise((done) => setTimeout(done, 200));
    expect(statuses()).toBe(1);
    await advance(300);
    await views('becomeVisible');
    await until('the second check', async () => statuses() === 2);
  });

  it('hides the library when it is locked or the user signs out', async () => {
    await signIn();
    await views('showAccess');
    await advance(100);
    await until('the check', async () => (await state())?.library === true);
    await views('accessDo', 'locked');
    expect((await state())?.library).toBe(false);
    service.access = 'unavailable';
    await views('accessDo', 'check');
    expect((await state())?.library).toBe(false);
    service.access = 'granted';
    await views('accessDo', 'check');
    expect((await state())?.library).toBe(true);
    await views('accessDo', 'signOut');
    expect(await state()).toEqual({ info: { signedIn: false, email: null }, library: false });
    expect(service.count('/api/app/logout')).toBe(1);
  });
});
