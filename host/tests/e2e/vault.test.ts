// The vault commands in the real program: texts sealed with the user's key from the desktop's
// secret store (a keyring daemon on a bus of the test's own), and what happens without a store.
import { spawnSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  type Json,
  type Program,
  type SecretStore,
  type Workspace,
  launchProgram,
  noSessionBus,
  openWorkspace,
  startSecretStore,
} from './harness';

let workspace: Workspace;

beforeAll(async () => {
  workspace = await openWorkspace();
});

afterAll(async () => {
  await workspace?.close();
});

// The key as the store holds it, looked up the way any other program of the user could.
function storedKey(store: SecretStore): string {
  const lookup = spawnSync('secret-tool', ['lookup', 'purpose', 'account-tokens'], {
    env: { ...process.env, HOME: workspace.home, ...store.env },
    encoding: 'utf8',
  });
  return lookup.stdout;
}

describe('with the secret store', () => {
  let store: SecretStore;
  let program: Program;

  beforeAll(async () => {
    store = await startSecretStore(workspace.home);
    program = await launchProgram(workspace.display, workspace.home, store.env);
  });

  afterAll(async () => {
    await program?.stop();
    await store?.stop();
  });

  it('seals a text that only this user can open, with a key made on first use', async () => {
    expect(storedKey(store)).toBe('');
    const sealed = await program.session.invoke('plugin:vault|protect', { text: 'rt_secret-refresh' });
    expect(sealed.ok).toBe(true);
    expect(String(sealed.value)).toMatch(/^protected:v1:[A-Za-z0-9_-]+$/);
    expect(String(sealed.value)).not.toContain('rt_secret-refresh');
    expect(storedKey(store)).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(await program.session.invoke('plugin:vault|unprotect', { text: sealed.value })).toEqual({
      ok: true,
      value: 'rt_secret-refresh',
    });
  });

  it('refuses altered, foreign and malformed texts', async () => {
    const sealed = String((await program.session.invoke('plugin:vault|protect', { text: 'at_1' })).value);
    const altered = sealed.slice(0, -2) + (sealed.endsWith('AA') ? 'BB' : 'AA');
    for (const text of [altered, 'at_1', 'protected:v1:']) {
      const opened = await program.session.invoke('plugin:vault|unprotect', { text });
      expect(opened).toMatchObject({ ok: false, value: { code: 'damaged' } });
    }
    for (const args of [{}, { text: 5 }, { text: 'x'.repeat(64 * 1024 + 1) }] as Json[]) {
      const refused = await program.session.invoke('plugin:vault|protect', args);
      expect(refused).toMatchObject({ ok: false, value: { code: 'bad-request' } });
    }
  });

  it('opens whatever it seals, up to the largest text it takes (counted in UTF-8 bytes)', async () => {
    let longest = 0;
    for (const text of ['t'.repeat(49_103), 'é'.repeat(32 * 1024)]) {
      const sealed = await program.session.invoke('plugin:vault|protect', { text });
      expect(sealed.ok).toBe(true);
      longest = String(sealed.value).length;
      expect(await program.session.invoke('plugin:vault|unprotect', { text: sealed.value })).toEqual({
        ok: true,
        value: text,
      });
    }
    // The largest text's sealed length is the most that is read: a text of that length is tried
    // (and found damaged), one character more is refused unread.
    const sealedOfLength = (length: number) => `protected:v1:${'A'.repeat(length - 'protected:v1:'.length)}`;
    expect(await program.session.invoke('plugin:vault|unprotect', { text: sealedOfLength(longest) })).toMatchObject({
      ok: false,
      value: { code: 'damaged' },
    });
    expect(await program.session.invoke('plugin:vault|unprotect', { text: sealedOfLength(longest + 1) })).toMatchObject(
      { ok: false, value: { code: 'bad-request' } },
    );
  });

  it('finds the same key after a restart', async () => {
    const sealed = (await program.session.invoke('plugin:vault|protect', { text: 'kept across runs' })).value;
    await program.stop();
    program = await launchProgram(workspace.display, workspace.home, store.env);
    expect(await program.session.invoke('plugin:vault|unprotect', { text: sealed })).toEqual({
      ok: true,
      value: 'kept across runs',
    });
  });
});

describe('without a secret store', () => {
  it('answers "unavailable" at once and the program carries on', async () => {
    const program = await launchProgram(workspace.display, workspace.home, noSessionBus(workspace.home));
    try {
      const started = Date.now();
      const refused = await program.session.invoke('plugin:vault|protect', { text: 'at_2' });
      expect(refused).toMatchObject({ ok: false, value: { code: 'unavailable' } });
      // Far sooner than the bus's 25 s call timeout, however slow the machine's round trips.
      expect(Date.now() - started).toBeLessThan(10_000);
      expect(await program.session.run('return 6 * 7;')).toBe(42);
      expect(program.child.exitCode).toBeNull();
    } finally {
      await program.stop();
    }
  });
});
