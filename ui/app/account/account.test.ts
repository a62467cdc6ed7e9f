import { afterEach, describe, expect, it, vi } from 'vitest';

import { refusingStorage } from '../testing/memory-storage';
import { useAccountEnv } from '../testing/account-env';

const env = useAccountEnv();
const hex32 = /^[0-9a-f]{32}$/;

describe('the account record', () => {
  it.each([
    ['nothing stored', undefined],
    ['a text that is not JSON', '{"deviceId":'],
    ['JSON that is not a record', '["0123456789abcdef"]'],
  ])('is made anew and written at once from %s', async (_case, text) => {
    if (text !== undefined) env.storage.setItem('velmora.account', text);
    const record = await env.modules.account.readAccount();
    expect(record.deviceId).toMatch(hex32);
    expect(Object.keys(record)).toEqual(['deviceId']);
    expect(env.stored()).toEqual({ deviceId: record.deviceId });
    expect((await env.modules.account.readAccount()).deviceId).toBe(record.deviceId);
  });

  it.each([
    ['of 7 characters', '0123456'],
    ['that is a number', 12345678901],
    ['that is missing', undefined],
  ])('with a device id %s gets a new one at once and keeps its sign-in', async (_case, deviceId) => {
    await env.modules.account.writeAccount({
      deviceId: 'd'.repeat(32),
      refresh: 'rt_kept',
      token: 'at_kept',
      expires: 9,
      email: 'a@b.c',
    });
    const sealed = env.stored();
    env.store({ ...sealed, deviceId });
    const record = await env.modules.account.readAccount();
    expect(record).toEqual({
      deviceId: expect.stringMatching(hex32),
      refresh: 'rt_kept',
      token: 'at_kept',
      expires: 9,
      email: 'a@b.c',
    });
    expect(env.stored()).toEqual({ ...sealed, deviceId: record.deviceId });
    expect((await env.modules.account.readAccount()).deviceId).toBe(record.deviceId);
  });

  it('makes a different device id each time from the random source', () => {
    const ids = new Set(Array.from({ length: 50 }, () => env.modules.account.newDeviceId()));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(hex32);
  });

  it('keeps a device id of 8 characters and every field as stored', async () => {
    env.store({ deviceId: 'abcdefgh', expires: 1_900_000_000, email: 'learner@example.com' });
    expect(await env.modules.account.readAccount()).toEqual({
      deviceId: 'abcdefgh',
      expires: 1_900_000_000,
      email: 'learner@example.com',
    });
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: 'learner@example.com' });
  });

  it('reads as a new record each time when storage refuses every access, and nothing fails', async () => {
    (globalThis as { localStorage?: unknown }).localStorage = refusingStorage;
    const first = await env.modules.account.readAccount();
    const second = await env.modules.account.readAccount();
    expect(first.deviceId).toMatch(hex32);
    expect(second.deviceId).not.toBe(first.deviceId);
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: null });
  });
});

describe('tokens at rest', () => {
  it('are stored only sealed, and read back in clear', async () => {
    await env.modules.account.writeAccount({
      deviceId: 'd'.repeat(32),
      refresh: 'rt_1',
      token: 'at_1',
      expires: 5,
      email: 'e@x',
    });
    const stored = env.stored();
    expect(stored).toMatchObject({ deviceId: 'd'.repeat(32), expires: 5, email: 'e@x' });
    expect(stored?.refresh).toMatch(/^protected:v1:/);
    expect(stored?.token).toMatch(/^protected:v1:/);
    expect(JSON.stringify(stored)).not.toMatch(/rt_1|at_1/);
    await env.restart();
    expect(await env.modules.account.readAccount()).toEqual({
      deviceId: 'd'.repeat(32),
      refresh: 'rt_1',
      token: 'at_1',
      expires: 5,
      email: 'e@x',
    });
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: true, email: 'e@x' });
  });

  it('found in clear are accepted and sealed on disk at once', async () => {
    env.store({ deviceId: 'c'.repeat(32), refresh: 'rt_plain', token: 'at_plain', expires: 7 });
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: 'rt_plain', token: 'at_plain' });
    const stored = env.stored();
    expect(stored?.refresh).toMatch(/^protected:v1:/);
    expect(JSON.stringify(stored)).not.toMatch(/rt_plain|at_plain/);
    expect(stored?.expires).toBe(7);
  });

  it('that cannot be opened count as absent: signed out, the rest of the record kept', async () => {
    env.store({ deviceId: 'c'.repeat(32), refresh: 'protected:v1:!!', token: 'protected:v1:??', email: 'e@x' });
    expect(await env.modules.account.readAccount()).toEqual({ deviceId: 'c'.repeat(32), email: 'e@x' });
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: 'e@x' });
  });

  it('are kept in memory only, for the rest of the run, when there is no secret store', async () => {
    env.host.vault = 'missing';
    await env.modules.account.writeAccount({ deviceId: 'd'.repeat(32), refresh: 'rt_2', token: 'at_2', email: 'e@x' });
    expect(env.stored()).toEqual({ deviceId: 'd'.repeat(32), email: 'e@x' });
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: true, email: 'e@x' });
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: 'rt_2', token: 'at_2' });
    // The store is asked once; after its failure the run does not wait on it again.
    expect(env.host.commands.filter((command) => command.startsWith('plugin:vault'))).toEqual(['plugin:vault|protect']);
    await env.restart();
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: 'e@x' });
  });

  it('left sealed by an earlier run keep the user signed in while the store is missing, and stay on disk', async () => {
    await env.modules.account.writeAccount({ deviceId: 'd'.repeat(32), refresh: 'rt_3', email: 'e@x' });
    const sealed = env.stored();
    await env.restart();
    env.host.vault = 'missing';
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: true, email: 'e@x' });
    await env.modules.account.writeAccount({ ...(await env.modules.account.readAccount()), email: 'f@x' });
    expect(env.stored()).toEqual({ ...sealed, email: 'f@x' });
  });
});

describe('a secret store that fails for a while', () => {
  const vaultCalls = () => env.host.commands.filter((command) => command.startsWith('plugin:vault')).length;

  afterEach(() => vi.useRealTimers());

  it('fails the one operation and is asked again after a pause that grows with each failure', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const { firstBackoffMs } = await import('./token-vault');
    await env.modules.account.writeAccount({ deviceId: 'd'.repeat(32), refresh: 'rt_4' });
    await env.restart();
    env.host.vault = 'missing';
    expect(await env.modules.account.readAccount()).not.toHaveProperty('refresh');
    expect(await env.modules.account.accountInfo()).toMatchObject({ signedIn: true });
    const asked = vaultCalls();
    // Within the pause the store is not asked: one quick answer, not a wait per request.
    expect(await env.modules.tokens.accessToken().catch((error: unknown) => error)).toBeInstanceOf(
      env.modules.tokens.TokensLocked,
    );
    expect(vaultCalls()).toBe(asked);
    vi.advanceTimersByTime(firstBackoffMs + 1);
    await env.modules.account.readAccount();
    expect(vaultCalls()).toBe(asked + 1);
    // The pause has doubled.
    vi.advanceTimersByTime(firstBackoffMs + 1);
    await env.modules.account.readAccount();
    expect(vaultCalls()).toBe(asked + 1);
    // The store is back (unlocked, started): the next operation after the pause opens the token.
    env.host.vault = 'working';
    vi.advanceTimersByTime(firstBackoffMs * 2);
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: 'rt_4' });
    expect(vaultCalls()).toBe(asked + 2);
  });

  it('shows the sign-in at once while the store is still answering (its unlock prompt may wait for the user)', async () => {
    await env.modules.account.writeAccount({ deviceId: 'd'.repeat(32), refresh: 'rt_6', email: 'e@x' });
    await env.restart();
    const prompt = env.host.holdVault();
    const info = env.modules.account.accountInfo();
    expect(await Promise.race([info, prompt.reached.then(() => 'waiting on the store')])).toEqual({
      signedIn: true,
      email: 'e@x',
    });
    prompt.release();
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: 'rt_6' });
  });

  it('keeps a token opened once for the rest of the run', async () => {
    await env.modules.account.writeAccount({ deviceId: 'd'.repeat(32), refresh: 'rt_5' });
    await env.restart();
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: 'rt_5' });
    env.host.vault = 'missing';
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: 'rt_5' });
    expect(await env.modules.account.accountInfo()).toMatchObject({ signedIn: true });
  });

  it('never loses the sealed tokens on disk to a new sign-in that cannot be sealed', async () => {
    await env.signIn();
    const before = env.stored();
    await env.restart();
    env.host.vault = 'missing';
    await env.signIn();
    const fresh = env.service.issued.refresh.at(-1);
    // The new sign-in holds for the run; the disk keeps what it had until a seal succeeds.
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: fresh });
    expect(env.stored()).toMatchObject({ refresh: before?.refresh, token: before?.token });
    expect(JSON.stringify(env.stored())).not.toContain(fresh);
    // A later run with a working store finds the sign-in that was sealed.
    await env.restart();
    env.host.vault = 'working';
    expect(await env.modules.account.readAccount()).toMatchObject({ refresh: env.service.issued.refresh[0] });
  });
});

describe('a sign-in that cannot be kept', () => {
  it.each([
    ['a refresh token longer than the vault seals', { refresh: 'r'.repeat(64 * 1024 + 1) }],
    ['an e-mail of 8 MB', { email: 'e'.repeat(8 << 20) }],
    ['a token of multi-byte letters over the limit', { token: 'é'.repeat(32 * 1024 + 1) }],
  ])('is refused whole: %s', async (_case, answer) => {
    const before = env.stored();
    const outcome = await env.modules.tokens.storeTokens(
      { token: 'at', ...answer },
      'refresh' in answer ? answer.refresh : 'rt',
    );
    expect(outcome).toBe('too-large');
    expect(env.stored()).toEqual(before);
  });

  it('is reported when the storage refuses the record', async () => {
    env.storage.quota = 200;
    expect(await env.modules.tokens.storeTokens({ token: 'at', email: 'e'.repeat(300) }, 'rt')).toBe('not-stored');
    expect(await env.modules.account.accountInfo()).toMatchObject({ signedIn: false });
  });
});
