// What the account and library tests run against: the stand-in service over real HTTP, a
// page storage in memory, and a host whose vault seals texts (or, as without a secret store,
// refuses to) and whose opener notes what it was asked to open. Each test gets all of these
// afresh, with fresh instances of the account modules, so nothing carries over between tests.
import { afterEach, beforeEach, vi } from 'vitest';

import type { HostBridge } from '../../platform';
import { MemoryStorage } from './memory-storage';
import { type StandInOptions, type StandInService, startStandInService } from './stand-in-service';

export type VaultMode = 'working' | 'missing';

/** A vault call held on its way: `reached` once it is asked, answered when released. */
export interface HeldVault {
  reached: Promise<void>;
  release(): void;
}

export interface FakeHost extends HostBridge {
  vault: VaultMode;
  /** Whether the system's opener opens what it is given (or answers with a failure). */
  opener: 'opening' | 'refusing';
  /** Holds the next vault call until released. */
  holdVault(): HeldVault;
  readonly opened: string[];
  readonly commands: string[];
}

const prefix = 'protected:v1:';
const scramble = (bytes: Buffer) => Buffer.from(bytes.map((byte) => byte ^ 0x5a));

function fakeHost(): FakeHost {
  let held: { reached: () => void; released: Promise<void> } | undefined;
  const host: FakeHost = {
    os: 'linux',
    windowLabel: 'main',
    webviewLabel: 'main',
    vault: 'working',
    opener: 'opening',
    opened: [],
    commands: [],
    holdVault() {
      let reached = () => {};
      let release = () => {};
      const hold = { reached: new Promise<void>((done) => (reached = done)), release: () => release() };
      held = { reached, released: new Promise<void>((done) => (release = done)) };
      return hold;
    },
    async invoke<T>(command: string, args?: unknown): Promise<T> {
      host.commands.push(command);
      const text = (args as { text?: unknown } | undefined)?.text;
      if (command.startsWith('plugin:vault') && held) {
        const { reached, released } = held;
        held = undefined;
        reached();
        await released;
      }
      switch (command) {
        case 'plugin:opener|open_url':
          if (host.opener === 'refusing') throw 'Failed to launch: Operation not supported';
          host.opened.push(String((args as { url: unknown }).url));
          return null as T;
        case 'plugin:vault|protect':
          if (host.vault === 'missing') throw { code: 'unavailable', message: 'no secret store' };
          return (prefix + scramble(Buffer.from(`~${String(text)}`)).toString('base64url')) as T;
        case 'plugin:vault|unprotect': {
          if (host.vault === 'missing') throw { code: 'unavailable', message: 'no secret store' };
          const opened =
            typeof text === 'string' && text.startsWith(prefix)
              ? scramble(Buffer.from(text.slice(prefix.length), 'base64url')).toString()
              : '';
          if (!opened.startsWith('~')) throw { code: 'damaged', message: 'not sealed' };
          return opened.slice(1) as T;
        }
        default:
          throw `Command ${command} not found`;
      }
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
  };
  return host;
}

async function loadModules() {
  vi.resetModules();
  return {
    account: await import('../account/account'),
    tokens: await import('../account/tokens'),
    pairing: await import('../account/pairing'),
    library: await import('../account/library'),
  };
}

export type AccountModules = Awaited<ReturnType<typeof loadModules>>;

export interface AccountTestEnv {
  readonly service: StandInService;
  readonly storage: MemoryStorage;
  readonly host: FakeHost;
  readonly modules: AccountModules;
  /** The stored account record, parsed; null when none is stored. */
  stored(): Record<string, unknown> | null;
  /** Stores a record as an older version (or a test) would have left it. */
  store(record: unknown): void;
  /** The program starts again: fresh modules (nothing kept in memory), the same storage. */
  restart(): Promise<void>;
  /** Signs in through a full pairing with the stand-in. */
  signIn(): Promise<void>;
}

export function useAccountEnv(options: StandInOptions = {}): AccountTestEnv {
  let service: StandInService | undefined;
  let storage = new MemoryStorage();
  let host = fakeHost();
  let modules: AccountModules | undefined;
  const globals = globalThis as { localStorage?: unknown; velmoraHost?: unknown; velmoraTestService?: unknown };

  beforeEach(async () => {
    service = await startStandInService(options);
    storage = new MemoryStorage();
    host = fakeHost();
    globals.localStorage = storage;
    globals.velmoraHost = host;
    globals.velmoraTestService = service.base;
    modules = await loadModules();
  });

  afterEach(async () => {
    await service?.close();
    delete globals.localStorage;
    delete globals.velmoraHost;
    delete globals.velmoraTestService;
  });

  const need = <T>(value: T | undefined): T => {
    if (value === undefined) throw new Error('the account test environment is used outside a test');
    return value;
  };

  return {
    get service() {
      return need(service);
    },
    get storage() {
      return storage;
    },
    get host() {
      return host;
    },
    get modules() {
      return need(modules);
    },
    stored() {
      const text = storage.getItem('velmora.account');
      return text === null ? null : (JSON.parse(text) as Record<string, unknown>);
    },
    store(record) {
      storage.setItem('velmora.account', JSON.stringify(record));
    },
    async restart() {
      modules = await loadModules();
    },
    async signIn() {
      const { pairing } = need(modules);
      const started = await pairing.startPairing();
      need(service).approve(started.userCode);
      const status = await pairing.pollPairing(started.deviceCode);
      if (status !== 'approved') throw new Error(`pairing ended ${status}`);
    },
  };
}
