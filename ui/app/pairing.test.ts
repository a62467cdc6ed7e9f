import { describe, expect, it } from 'vitest';

import { useAccountEnv } from './testing/account-env';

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
    expect(env.modules.pairing.deviceIdentity(flags, userAgent)).toEqual({ platform, name: `Velmora Player (${platform})` });
  });
});

describe('starting a pairing', () => {
  it('hands over the code and opens the sign-in page without waiting', async () => {
    const pairing = await env.modules.pairing.startPairing();
    expect(pairing).toEqual({
      userCode: env.service.userCodes[0],
      deviceCode: expect.stringMatching(/^dc_/),
      verifyUrl: `${env.service.base}/activate?code=${env.service.userCodes[0]}`,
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
    'https://elsewhere.example/activate',
    'file:///etc/passwd',
    'javascript:alert(1)',
    'not an address',
  ])('does not open a sign-in page off the service site: %s', async (verifyUrl) => {
    env.service.misbehave(startPath, { status: 200, body: JSON.stringify({ user_code: 'A', device_code: 'B', verify_url: verifyUrl }) });
    await expect(env.modules.pairing.startPairing()).rejects.toThrow();
    expect(env.host.opened).toEqual([]);
  });

  it.each([
    [undefined, undefined, 3, 600],
    [5, 120, 5, 120],
    ['7', '900', 7, 900],
    [0, 0, 3, 600],
    ['soon', 'later', 3, 600],
    [-4, -10, 3, 600],
    [0.2, 86_400, 1, 3600],
    [1000, 3600, 60, 3600],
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

  it('stores nothing from an approval that arrives after the pairing was dropped', async () => {
    const { deviceCode, userCode } = await env.modules.pairing.startPairing();
    env.service.approve(userCode);
    const dropped = new AbortController();
    const release = env.service.hold(pollPath);
    const polling = env.modules.pairing.pollPairing(deviceCode, dropped.signal);
    for (let i = 0; i < 200 && env.service.count(pollPath) === 0; i++) await new Promise((done) => setTimeout(done, 10));
    dropped.abort();
    release();
    await expect(polling).rejects.toThrow();
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: null });
  });
});
