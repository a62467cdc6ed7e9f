import { describe, expect, it } from 'vitest';

import { refusingStorage } from './testing/memory-storage';
import { useAccountEnv } from './testing/account-env';

const env = useAccountEnv();
const hex32 = /^[0-9a-f]{32}$/;

describe('the account record', () => {
  it.each([
    ['nothing stored', undefined],
    ['a text that is not JSON', '{"deviceId":'],
    ['JSON that is not a record', '["0123456789abcdef"]'],
    ['a device id of 7 characters', JSON.stringify({ deviceId: '0123456', refresh: 'rt_old', email: 'a@b.c' })],
    ['a device id that is not a text', JSON.stringify({ deviceId: 12345678901, refresh: 'rt_old' })],
  ])('is made anew and written at once from %s', async (_case, text) => {
    if (text !== undefined) env.storage.setItem('velmora.account', text);
    const record = await env.modules.account.readAccount();
    expect(record.deviceId).toMatch(hex32);
    expect(Object.keys(record)).toEqual(['deviceId']);
    expect(env.stored()).toEqual({ deviceId: record.deviceId });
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
    await env.modules.account.writeAccount({ deviceId: 'd'.repeat(32), refresh: 'rt_1', token: 'at_1', expires: 5, email: 'e@x' });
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

  it('left sealed by an earlier run count as absent while the store is missing, and stay on disk', async () => {
    await env.modules.account.writeAccount({ deviceId: 'd'.repeat(32), refresh: 'rt_3' });
    const sealed = env.stored()?.refresh;
    await env.restart();
    env.host.vault = 'missing';
    expect(await env.modules.account.accountInfo()).toEqual({ signedIn: false, email: null });
    expect(env.stored()?.refresh).toBe(sealed);
  });
});
