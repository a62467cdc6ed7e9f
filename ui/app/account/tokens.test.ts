import { describe, expect, it } from 'vitest';

import { useAccountEnv } from '../testing/account-env';

const env = useAccountEnv();
const now = () => Math.floor(Date.now() / 1000);
const refreshPath = '/api/app/refresh';

describe('the service request', () => {
  it('is a POST of JSON as plain text, without cookies', async () => {
    await env.modules.pairing.startPairing();
    const [seen] = env.service.requests;
    expect(seen).toMatchObject({
      path: '/api/app/device/start',
      contentType: 'text/plain;charset=UTF-8',
      cookie: undefined,
    });
    expect(seen?.body).toEqual({
      device_id: (await env.modules.account.readAccount()).deviceId,
      platform: 'linux',
      name: 'Velmora Player (linux)',
    });
  });

  it('fails as unreachable when the service never answers, drops the connection or is gone', async () => {
    const { serviceRequest, ServiceUnreachable, requestLimitMs } = await import('./service');
    env.service.misbehave('/api/app/x', 'drop');
    await expect(serviceRequest('/api/app/x', {})).rejects.toBeInstanceOf(ServiceUnreachable);
    env.service.misbehave('/api/app/x', 'stall');
    const started = Date.now();
    await expect(serviceRequest('/api/app/x', {}, { limitMs: 300 })).rejects.toBeInstanceOf(ServiceUnreachable);
    // Given up at the limit asked for, not at the usual one, however slow the machine.
    expect(Date.now() - started).toBeLessThan(requestLimitMs / 2);
    await env.service.close();
    await expect(serviceRequest('/api/app/x', {})).rejects.toBeInstanceOf(ServiceUnreachable);
  });

  it('reads a body that is not a JSON record as an empty record', async () => {
    const { readAnswer } = await import('./service');
    for (const body of ['<html>', '', '[1,2]', '"text"', 'null', '{"a":1}']) {
      const expected = body === '{"a":1}' ? { a: 1 } : {};
      expect(await readAnswer(new Response(body))).toEqual(expected);
    }
  });
});

describe('the access token', () => {
  it('is none without a refresh token, and nothing is sent', async () => {
    expect(await env.modules.tokens.accessToken()).toBeNull();
    expect(await env.modules.tokens.accessToken(true)).toBeNull();
    expect(env.service.requests).toEqual([]);
  });

  it('is used unchanged 61 s before it expires and refreshed 60 s before', async () => {
    await env.signIn();
    const record = await env.modules.account.readAccount();
    await env.modules.account.writeAccount({ ...record, token: 'at_stored', expires: now() + 61 });
    expect(await env.modules.tokens.accessToken()).toBe('at_stored');
    expect(env.service.count(refreshPath)).toBe(0);

    await env.modules.account.writeAccount({ ...record, token: 'at_stored', expires: now() + 60 });
    const fresh = await env.modules.tokens.accessToken();
    expect(fresh).toBe(env.service.issued.access.at(-1));
    expect(env.service.count(refreshPath)).toBe(1);
    expect(env.service.requests.at(-1)?.body).toEqual({ refresh_token: record.refresh, device_id: record.deviceId });
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: record.refresh, token: fresh });
  });

  it('is refreshed when forced, and when no expiry is stored', async () => {
    await env.signIn();
    expect(await env.modules.tokens.accessToken(true)).toBe(env.service.issued.access.at(-1));
    const record = await env.modules.account.readAccount();
    await env.modules.account.writeAccount({ deviceId: record.deviceId, refresh: record.refresh, token: 'at_x' });
    expect(await env.modules.tokens.accessToken()).toBe(env.service.issued.access.at(-1));
    expect(env.service.count(refreshPath)).toBe(2);
  });

  it('is none when the refresh token is refused, which leaves only the device id', async () => {
    await env.signIn();
    const { deviceId } = await env.modules.account.readAccount();
    env.service.revokeRefreshTokens();
    expect(await env.modules.tokens.accessToken(true)).toBeNull();
    expect(env.stored()).toEqual({ deviceId });
  });

  it.each([
    ['a 500', { status: 500 }],
    ['a success without a token', { status: 200, body: '{"expires":5}' }],
    ['a body that is not JSON', { status: 200, body: '<html>' }],
  ])('fails on %s and loses nothing stored', async (_case, mischief) => {
    await env.signIn();
    const before = env.stored();
    env.service.misbehave(refreshPath, mischief);
    await expect(env.modules.tokens.accessToken(true)).rejects.toBeInstanceOf(env.modules.tokens.RefreshFailed);
    expect(env.stored()).toEqual(before);
  });

  it('from a refresh that ends after a sign-out is not stored', async () => {
    await env.signIn();
    const { deviceId } = await env.modules.account.readAccount();
    const release = env.service.hold(refreshPath);
    const refreshing = env.modules.tokens.accessToken(true);
    await expect.poll(() => env.service.count(refreshPath)).toBe(1);
    await env.modules.tokens.signOutAccount();
    release();
    expect(await refreshing).toBeNull();
    expect(env.stored()).toEqual({ deviceId });
    expect(await env.modules.account.accountInfo()).toMatchObject({ signedIn: false });
  });

  it('refused after a sign-out and a new sign-in leaves the new sign-in alone', async () => {
    await env.signIn();
    env.service.misbehave(refreshPath, { status: 401 });
    const release = env.service.hold(refreshPath);
    const refreshing = env.modules.tokens.accessToken(true);
    await expect.poll(() => env.service.count(refreshPath)).toBe(1);
    await env.modules.tokens.signOutAccount();
    await env.signIn();
    const signedIn = env.stored();
    release();
    expect(await refreshing).toBeNull();
    expect(env.stored()).toEqual(signedIn);
  });
});

describe('signing out', () => {
  it('leaves only the device id at once and tells the service', async () => {
    await env.signIn();
    const { deviceId, refresh } = await env.modules.account.readAccount();
    await env.modules.tokens.signOutAccount();
    expect(env.stored()).toEqual({ deviceId });
    expect(env.service.requests.at(-1)).toMatchObject({ path: '/api/app/logout', body: { refresh_token: refresh } });
  });

  it('stores the signed-out record before the service has answered', async () => {
    await env.signIn();
    const { deviceId } = await env.modules.account.readAccount();
    const release = env.service.hold('/api/app/logout');
    const signingOut = env.modules.tokens.signOutAccount();
    await expect.poll(() => env.service.count('/api/app/logout')).toBe(1);
    // The program could be quit now: the device is signed out on disk already.
    expect(env.stored()).toEqual({ deviceId });
    release();
    await signingOut;
  });

  it('fails when the signed-out record cannot be stored, and tells the service nothing', async () => {
    await env.signIn();
    const before = env.stored();
    env.storage.quota = 0;
    await expect(env.modules.tokens.signOutAccount()).rejects.toThrow();
    expect(env.stored()).toEqual(before);
    expect(env.service.count('/api/app/logout')).toBe(0);
  });

  it('is done even when the service cannot be reached', async () => {
    await env.signIn();
    const { deviceId } = await env.modules.account.readAccount();
    env.service.misbehave('/api/app/logout', 'drop');
    await env.modules.tokens.signOutAccount();
    expect(env.stored()).toEqual({ deviceId });
  });

  it('sends nothing when nobody is signed in', async () => {
    await env.modules.tokens.signOutAccount();
    expect(env.service.requests).toEqual([]);
  });
});
