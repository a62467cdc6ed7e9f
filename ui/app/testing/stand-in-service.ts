// A stand-in for the account and library service, for tests: a small HTTP server on
// 127.0.0.1 (a port of its own) that speaks the service's protocol, hands out device codes
// that a test approves or denies, issues and checks tokens, serves a paged library whose
// files are the demo archives, counts every request and misbehaves on demand.
import { randomBytes } from 'node:crypto';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

import { demoDocuments } from '../../../demo/arrange';
import { demos } from '../../../demo/index';
import { pieceArchive } from '../../model/testing/archive';

export interface StandInItem {
  id: string;
  title: string;
  composer?: string;
  arranger?: string;
  instruments?: string;
  file: Uint8Array;
}

/** One request as the service saw it. */
export interface SeenRequest {
  path: string;
  body: Record<string, unknown> | null;
  contentType: string | undefined;
  cookie: string | undefined;
  at: number;
  /** When the connection closed before the answer ended: the client gave up waiting (or a 'drop'). */
  abandoned?: number;
}

/** What the next request to a path gets instead of the normal answer. */
export type Mischief =
  | { status: number; body?: string }
  | { declaredLength: number } // a success that announces this many bytes, sends a few and stalls
  | { streamedLength: number } // a success of this many bytes without a declared length
  | 'stall' // never answers
  | 'drop'; // breaks the connection (a browser would repeat a request whose connection just closed)

export interface StandInOptions {
  /** The library's pieces; the three demo archives by default. */
  items?: StandInItem[];
  pageSize?: number;
  email?: string;
  /** Seconds a new access token lives. */
  tokenLife?: number;
  /** Pairing start answer: the fields as sent (undefined leaves a field out). */
  interval?: unknown;
  expiresIn?: unknown;
}

export interface StandInService {
  /** "http://127.0.0.1:<port>", the service base. */
  readonly base: string;
  /** The sign-in page that pairing hands out: https, on a host other than the service's (never fetched). */
  readonly signInPage: string;
  readonly requests: SeenRequest[];
  /** How many requests reached `path` ("/api/app/library/list" …). */
  count(path: string): number;
  /** The user confirms (or declines) the code on the sign-in page. */
  approve(userCode?: string): void;
  deny(userCode?: string): void;
  /** The user codes handed out so far, newest last. */
  readonly userCodes: string[];
  /** Every access token handed out so far (with the refresh tokens: what must never be stored in clear). */
  readonly issued: { refresh: string[]; access: string[] };
  /** Whether the signed-in account may use the library (else 403). */
  access: 'granted' | 'locked' | 'unavailable';
  /** Expires every access token handed out so far. */
  expireTokens(): void;
  /** Revokes every refresh token (the next refresh is answered 401). */
  revokeRefreshTokens(): void;
  /** The next `times` requests to `path` get `mischief`. */
  misbehave(path: string, mischief: Mischief, times?: number): void;
  /** Forgets the mischief still waiting for `path` (a browser may or may not repeat a dropped request), or for every path. */
  behave(path?: string): void;
  /** The next request to `path` is answered only when the returned function is called. */
  hold(path: string): () => void;
  /** Pairing start answer fields for the next pairings. */
  pairing: { interval: unknown; expiresIn: unknown };
  close(): Promise<void>;
}

const apiBase = '/api/app';
const signInPage = 'https://accounts.example/activate';

export function demoLibrary(): StandInItem[] {
  const info: Record<string, Omit<StandInItem, 'id' | 'file'>> = {
    'button-accordion-demo': {
      title: 'Waltz for Buttons',
      composer: 'Velmora',
      instruments: 'Button accordion (B-griff)',
    },
    'piano-accordion-demo': { title: 'Piano Accordion Study', arranger: 'M. Reed', instruments: 'Piano accordion' },
    'ode-to-joy': {
      title: 'Ode to Joy',
      composer: 'L. van Beethoven',
      arranger: 'Velmora',
      instruments: 'Button accordion',
    },
  };
  return demos.map((source) => ({
    id: `piece-${source.name}`,
    ...(info[source.name] ?? { title: source.name }),
    file: pieceArchive(demoDocuments(source)),
  }));
}

const token = (kind: string) => `${kind}_${randomBytes(12).toString('hex')}`;

export async function startStandInService(options: StandInOptions = {}): Promise<StandInService> {
  const items = options.items ?? demoLibrary();
  const pageSize = options.pageSize ?? 2;
  const email = options.email ?? 'learner@example.com';
  const tokenLife = options.tokenLife ?? 3600;

  type Code = { user: string; status: 'pending' | 'approved' | 'denied' | 'collected'; expiresAt: number };
  const codes = new Map<string, Code>(); // by device code
  const refreshTokens = new Set<string>();
  const accessTokens = new Map<string, number>(); // token → expiry (ms)
  const mischief = new Map<string, Mischief[]>();
  const holds = new Map<string, Promise<void>>();
  const requests: SeenRequest[] = [];
  const issued = { refresh: [] as string[], access: [] as string[] };
  const userCodes: string[] = [];
  let base = '';

  const newAccess = () => {
    const access = token('at');
    const expires = Math.floor(Date.now() / 1000) + tokenLife;
    accessTokens.set(access, expires * 1000);
    issued.access.push(access);
    return { token: access, expires, email };
  };

  const service: StandInService = {
    get base() {
      return base;
    },
    signInPage,
    requests,
    count: (path) => requests.filter((r) => r.path === path).length,
    approve: (userCode) => decide(userCode, 'approved'),
    deny: (userCode) => decide(userCode, 'denied'),
    userCodes,
    issued,
    access: 'granted',
    expireTokens: () => accessTokens.clear(),
    revokeRefreshTokens: () => refreshTokens.clear(),
    misbehave(path, what, times = 1) {
      mischief.set(path, [...(mischief.get(path) ?? []), ...Array<Mischief>(times).fill(what)]);
    },
    behave(path) {
      if (path === undefined) mischief.clear();
      else mischief.delete(path);
    },
    hold(path) {
      let release: () => void = () => undefined;
      holds.set(path, new Promise<void>((done) => (release = done)));
      return () => release();
    },
    pairing: { interval: options.interval, expiresIn: options.expiresIn },
    close: () =>
      new Promise<void>((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };

  function decide(userCode: string | undefined, status: 'approved' | 'denied') {
    const wanted = userCode ?? userCodes.at(-1);
    const entry = [...codes.values()].find((code) => code.user === wanted);
    if (!entry) throw new Error(`no pairing with the code ${String(wanted)}`);
    entry.status = status;
  }

  // The answer to one request on the protocol's paths: [status, JSON body or bytes].
  function answer(path: string, body: Record<string, unknown>): [number, unknown] {
    const now = Date.now();
    const accessOk = () => {
      const expiry = typeof body.token === 'string' ? accessTokens.get(body.token) : undefined;
      return expiry !== undefined && expiry > now;
    };
    switch (path) {
      case `${apiBase}/device/start`: {
        if (typeof body.device_id !== 'string' || typeof body.platform !== 'string' || typeof body.name !== 'string')
          return [400, { error: 'device_id, platform and name are required' }];
        const user = `${randomBytes(2).toString('hex').toUpperCase()}-${randomBytes(2).toString('hex').toUpperCase()}`;
        const device = token('dc');
        const life = typeof service.pairing.expiresIn === 'number' ? service.pairing.expiresIn : 600;
        codes.set(device, { user, status: 'pending', expiresAt: now + life * 1000 });
        userCodes.push(user);
        const start: Record<string, unknown> = {
          user_code: user,
          device_code: device,
          verify_url: `${signInPage}?code=${user}`,
        };
        if (service.pairing.interval !== undefined) start.interval = service.pairing.interval;
        if (service.pairing.expiresIn !== undefined) start.expires_in = service.pairing.expiresIn;
        return [200, start];
      }
      case `${apiBase}/device/poll`: {
        const code = typeof body.device_code === 'string' ? codes.get(body.device_code) : undefined;
        if (!code) return [404, { error: 'unknown device code' }];
        if (code.status === 'collected' || code.expiresAt <= now) return [200, { status: 'expired' }];
        if (code.status === 'approved') {
          code.status = 'collected';
          const refresh = token('rt');
          refreshTokens.add(refresh);
          issued.refresh.push(refresh);
          return [200, { status: 'approved', refresh_token: refresh, ...newAccess() }];
        }
        return [200, { status: code.status }];
      }
      case `${apiBase}/refresh`:
        if (typeof body.refresh_token !== 'string' || !refreshTokens.has(body.refresh_token))
          return [401, { error: 'refused' }];
        return [200, newAccess()];
      case `${apiBase}/logout`:
        if (typeof body.refresh_token === 'string') refreshTokens.delete(body.refresh_token);
        return [200, {}];
      case `${apiBase}/library/status`:
        if (!accessOk()) return [401, {}];
        if (service.access === 'locked') return [403, {}];
        return [200, { available: service.access === 'granted' }];
      case `${apiBase}/library/list`: {
        if (!accessOk()) return [401, {}];
        if (service.access !== 'granted') return [403, {}];
        const q = typeof body.q === 'string' ? body.q.toLowerCase() : '';
        const found = items.filter((item) =>
          [item.title, item.composer, item.arranger, item.instruments].some((text) => text?.toLowerCase().includes(q)),
        );
        const pages = Math.max(1, Math.ceil(found.length / pageSize));
        const page = typeof body.page === 'number' ? body.page : 1;
        const shown = found.slice((page - 1) * pageSize, page * pageSize).map(({ file: _file, ...item }) => item);
        return [200, { items: shown, page, pages }];
      }
      case `${apiBase}/library/file`: {
        if (!accessOk()) return [401, {}];
        if (service.access !== 'granted') return [403, {}];
        const item = items.find((entry) => entry.id === body.id);
        return item ? [200, item.file] : [404, {}];
      }
      default:
        return [404, { error: 'no such path' }];
    }
  }

  function reply(res: ServerResponse, status: number, body: unknown) {
    // The page's origin is the app's own scheme; the service admits it without credentials.
    res.setHeader('Access-Control-Allow-Origin', '*');
    if (body instanceof Uint8Array) {
      res.writeHead(status, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
      res.end(body);
    } else if (typeof body === 'string') {
      res.writeHead(status, { 'Content-Type': 'text/html' });
      res.end(body);
    } else {
      res.writeHead(status, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(body));
    }
  }

  async function handle(req: IncomingMessage, res: ServerResponse) {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const path = new URL(req.url ?? '/', 'http://stand-in').pathname;
    if (req.method === 'OPTIONS') {
      reply(res, 204, {});
      return;
    }
    let body: Record<string, unknown> | null = null;
    try {
      const parsed: unknown = JSON.parse(Buffer.concat(chunks).toString('utf8'));
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) body = parsed as Record<string, unknown>;
    } catch {
      body = null;
    }
    const seen: SeenRequest = {
      path,
      body,
      contentType: req.headers['content-type'],
      cookie: req.headers.cookie,
      at: Date.now(),
    };
    requests.push(seen);
    res.once('close', () => {
      if (!res.writableFinished) seen.abandoned = Date.now();
    });
    const trick = mischief.get(path)?.shift();
    // The service does its work at once; a held answer is only delayed on its way back.
    const normal = trick || req.method !== 'POST' ? undefined : answer(path, body ?? {});
    const held = holds.get(path);
    holds.delete(path);
    await held;
    if (trick === 'stall') return;
    if (trick === 'drop') return req.socket.end('HTTP/1.1 ???\r\n\r\n', () => req.socket.destroy());
    if (trick && 'declaredLength' in trick) {
      res.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Length': trick.declaredLength });
      return res.write(new Uint8Array(16));
    }
    if (trick && 'streamedLength' in trick) {
      res.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'application/octet-stream' });
      const chunk = new Uint8Array(1 << 20);
      for (let sent = 0; sent < trick.streamedLength; sent += chunk.length) {
        if (!res.write(chunk.subarray(0, Math.min(chunk.length, trick.streamedLength - sent))))
          await new Promise((done) => res.once('drain', done));
        if (res.destroyed) return;
      }
      return res.end();
    }
    if (trick) {
      reply(res, trick.status, trick.body ?? {});
      return;
    }
    if (!normal) {
      reply(res, 405, { error: 'POST only' });
      return;
    }
    reply(res, ...normal);
  }

  const server = createServer((req, res) => {
    handle(req, res).catch(() => res.destroy());
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return service;
}
