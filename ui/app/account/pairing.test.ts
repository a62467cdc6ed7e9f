import { describe, expect, it, vi } from 'vitest';

import { useAccountEnv } from '../testing/account-env';

const env = useAccountEnv();
const startPath = '/api/app/device/start';
const pollPath = '/api/app/device/poll';

describe('the device identity', () => {
  it.each([
    [{ isAndroid: true, isIos: false }, 'Mozilla/5.0 (Windows NT 10.0)', 'android'],
    [{ isAndroid: false, isIos: true }, 'Mozilla/5.0 (Macintosh)', 'ios'],
    [{ isAndroid: false, isIos: false }, 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    [{ isAndroid: false, isIos: false }, 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15)', 'macos'],
    [{ isAndroid: false, isIos: false }, 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
    [{ isAndroid: false, isIos: false }, 'mozilla/5.0 (windows; mac)', 'linux'],
  ])('from %j and %j is %s', (flags, userAgent, platform) => {
    expect(env.modules.pairing.deviceIdentity(flags, userAgent)).toEqual({
      platform,
      name: `Velmora Player (${platform})`,
    });
  });
});

describe('starting a pairing', () => {
  it('hands over the code and opens the sign-in page', async () => {
    const pairing = await env.modules.pairing.startPairing();
    expect(pairing).toEqual({
      userCode: env.service.userCodes[0],
      deviceCode: expect.stringMatching(/^dc_/),
      verifyUrl: `${env.service.signInPage}?code=${env.service.userCodes[0]}`,
      interval: 3,
      expiresIn: 600,
    });
    expect(env.host.opened).toEqual([pairing.verifyUrl]);
  });

  it.each([
    ['a 500', { status: 500, body: '{"user_code":"A","device_code":"B","verify_url":"x"}' }],
    ['a success without a device code', { status: 200, body: '{"user_code":"A","verify_url":"http://127.0.0.1/"}' }],
    ['a body that is not JSON', { status: 200, body: '<html>' }],
  ] as const)('fails on %s and opens nothing', async (_case, mischief) => {
    env.service.misbehave(startPath, mischief);
    await expect(env.modules.pairing.startPairing()).rejects.toThrow();
    expect(env.host.opened).toEqual([]);
  });

  it('fails when the service cannot be reached', async () => {
    env.service.misbehave(startPath, 'drop');
    await expect(env.modules.pairing.startPairing()).rejects.toThrow();
  });

  it.each([
    ['https on another host', 'https://accounts.example/activate?code=A', 'https://accounts.example/activate?code=A'],
    ['https in capitals', 'HTTPS://Accounts.Example/activate', 'https://accounts.example/activate'],
    ['http on the service host', `http://127.0.0.1/activate`, undefined],
    ['https with a user name', 'https://user@accounts.example/activate', undefined],
    ['https with a password', 'https://:secret@accounts.example/activate', undefined],
    ['http in capitals', 'HTTP://accounts.example/activate', undefined],
    ['javascript:', 'javascript:alert(1)', undefined],
    ['file:', 'file:///etc/passwd', undefined],
    ['not an address', 'not an address', undefined],
  ])('opens a sign-in page that is %s only when it is https: %s', async (_case, verifyUrl, opened) => {
    env.service.misbehave(startPath, {
      status: 200,
      body: JSON.stringify({ user_code: 'A', device_code: 'B', verify_url: verifyUrl }),
    });
    if (opened === undefined)
      await expect(env.modules.pairing.startPairing()).rejects.toBeInstanceOf(env.modules.pairing.SignInPageRefused);
    else await expect(env.modules.pairing.startPairing()).resolves.toMatchObject({ userCode: 'A' });
    expect(env.host.opened).toEqual(opened === undefined ? [] : [opened]);
  });

  it('fails when the opener could not open the sign-in page', async () => {
    env.host.opener = 'refusing';
    await expect(env.modules.pairing.startPairing()).rejects.toBeInstanceOf(env.modules.pairing.SignInPageRefused);
    expect(env.host.commands).toContain('plugin:opener|open_url');
  });

  it.each([
    [undefined, undefined, 3, 600],
    [5, 120, 5, 120],
    ['7', '900', 7, 900],
    [0, 0, 3, 600],
    ['soon', 'later', 3, 600],
    [-4, -10, 3, 600],
    [0.2, 86_400, 1, 86_400],
    [1000, 7200, 1000, 7200],
    [1e12, 1e300, 2_147_483, 2_147_483],
  ])('reads interval %j and expires_in %j as %d s and %d s', async (interval, expiresIn, seconds, lifetime) => {
    env.service.pairing = { interval, expiresIn };
    expect(await env.modules.pairing.startPairing()).toMatchObject({ interval: seconds, expiresIn: lifetime });
  });
});

describe('polling', () => {
  it('answers pending until the user confirms, then stores the tokens sealed', async () => {
    const { deviceCode, userCode } = await env.modules.pairing.startPairing();
    expect(await env.modules.pairing.pollPairing(deviceCode)).toBe('pending');
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: null });
    env.service.approve(userCode);
    expect(await env.modules.pairing.pollPairing(deviceCode)).toBe('approved');
    expect(await env.modules.account.readAccount()).toMatchObject({
      refresh: env.service.issued.refresh[0],
      token: env.service.issued.access[0],
      email: 'learner@example.com',
    });
    expect(JSON.stringify(env.stored())).not.toContain(env.service.issued.refresh[0]);
    expect(env.service.requests.filter((r) => r.path === pollPath).map((r) => r.body)).toEqual([
      { device_code: deviceCode },
      { device_code: deviceCode },
    ]);
  });

  it.each([
    ['declined', 'denied', { status: 200, body: '{"status":"denied"}' }],
    ['expired', 'expired', { status: 200, body: '{"status":"expired"}' }],
    ['answered 404', 'expired', { status: 404 }],
    ['answered 500', 'expired', { status: 500 }],
    ['approved without a refresh token', 'pending', { status: 200, body: '{"status":"approved","token":"at"}' }],
    ['answered with an unknown status', 'pending', { status: 200, body: '{"status":"maybe"}' }],
    ['answered with a body that is not JSON', 'pending', { status: 200, body: 'oops' }],
  ] as const)('counts a poll %s as %s and stores nothing', async (_case, status, mischief) => {
    const { deviceCode } = await env.modules.pairing.startPairing();
    const before = env.stored();
    env.service.misbehave(pollPath, mischief);
    expect(await env.modules.pairing.pollPairing(deviceCode)).toBe(status);
    expect(env.stored()).toEqual(before);
  });

  it('fails when the service cannot be reached', async () => {
    const { deviceCode } = await env.modules.pairing.startPairing();
    env.service.misbehave(pollPath, 'drop');
    await expect(env.modules.pairing.pollPairing(deviceCode)).rejects.toThrow();
  });

  it('stores nothing when dropped after the approval arrived but before the tokens were sealed', async () => {
    const { deviceCode, userCode } = await env.modules.pairing.startPairing();
    env.service.approve(userCode);
    const dropped = new AbortController();
    const sealing = env.host.holdVault();
    const polling = env.modules.pairing.pollPairing(deviceCode, dropped.signal);
    await sealing.reached;
    dropped.abort();
    sealing.release();
    expect(await polling).toBe('pending');
    expect(env.stored()).not.toHaveProperty('refresh');
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: null });
  });

  it.each([
    ['longer than a token may be', { refresh_token: 'r'.repeat(70_000) }, null],
    ['that the storage cannot hold', {}, 100],
  ])('reports an approved sign-in %s and stores nothing', async (_case, extra, quota) => {
    const { deviceCode } = await env.modules.pairing.startPairing();
    const before = env.stored();
    env.service.misbehave(pollPath, {
      status: 200,
      body: JSON.stringify({ status: 'approved', refresh_token: 'rt', token: 'at', ...extra }),
    });
    if (quota !== null) env.storage.quota = quota;
    expect(await env.modules.pairing.pollPairing(deviceCode)).toBe('unstored');
    expect(env.stored()).toEqual(before);
  });

  it("ends a poll with a caller's signal at the request limit all the same", async () => {
    const { deviceCode } = await env.modules.pairing.startPairing();
    const { requestLimitMs } = await import('./service');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      env.service.misbehave(pollPath, 'stall');
      const polling = env.modules.pairing.pollPairing(deviceCode, new AbortController().signal);
      const outcome = polling.then(
        () => 'answered',
        () => 'failed',
      );
      for (let i = 0; i < 200 && env.service.count(pollPath) === 0; i++)
        await new Promise((done) => setImmediate(done));
      await vi.advanceTimersByTimeAsync(requestLimitMs - 1);
      expect(await Promise.race([outcome, Promise.resolve('waiting')])).toBe('waiting');
      await vi.advanceTimersByTimeAsync(1);
      expect(await outcome).toBe('failed');
    } finally {
      vi.useRealTimers();
    }
  });

  it('stores nothing from an approval that arrives after the pairing was dropped', async () => {
    const { deviceCode, userCode } = await env.modules.pairing.startPairing();
    env.service.approve(userCode);
    const dropped = new AbortController();
    const release = env.service.hold(pollPath);
    const polling = env.modules.pairing.pollPairing(deviceCode, dropped.signal);
    for (let i = 0; i < 200 && env.service.count(pollPath) === 0; i++)
      await new Promise((done) => setTimeout(done, 10));
    dropped.abort();
    release();
    await expect(polling).rejects.toThrow();
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: null });
  });
});
