// Real-audio tests in Chromium, for files named `*.browser.test.ts` (run by Vitest in Node).
// In a test file in ui/audio:
//
//   import { useAudioPage } from '../testing/browser';
//   const page = useAudioPage();              // top level: Vite + Chromium for this file, closed after it
//
//   it('plays', async () => {
//     const rms = await page.run(async ({ load }, note) => {
//       // Runs in the page: use only the arguments and browser globals, no outer variables.
//       const { Sampler } = await load<typeof import('./sampler')>('/ui/audio/sampler.ts');
//       const { rmsOf } = await load<typeof import('./testing/analysis')>('/ui/audio/testing/analysis.ts');
//       const ctx = new OfflineAudioContext(1, 22050, 22050);
//       ...
//       return rmsOf((await ctx.startRendering()).getChannelData(0), 0, 22050);
//     }, 61);
//   });
//
// Modules are served from the project folder by a Vite dev server, so `load` takes a path
// from the project root ('/ui/audio/engine.ts'); the sample URLs resolve to /assets/*.flac.
// Render with OfflineAudioContext; where a scheduler must run, step the rendering with
// `ctx.suspend(t)` / `ctx.resume()` (see `renderInSteps` in ./analysis). Analyse samples in
// the page and return plain numbers: whatever `run` returns is serialised to JSON.
// One page serves every test of the file; `page.page.route(...)` fakes answers (a 404 for a
// recording), and routes stay until `page.page.unrouteAll()`. `page.errors` collects the
// page's uncaught errors and console errors for a failure message.

import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { createServer, type Plugin, type ViteDevServer } from 'vite';
import { afterAll, beforeAll } from 'vitest';

import { checkModules, checkRunner, type CheckGroup, type CheckRunner } from './page-checks';

const projectRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const chromiumPath = '/usr/bin/chromium';
const blankPage = '/__audio-test.html';

/** What a page-side test function receives besides its argument. */
export interface PageScope {
  /** Imports a module of the project by its path from the project root. */
  load<T>(path: string): Promise<T>;
}

export interface AudioPage {
  /** Runs `fn` in the page with `arg` (JSON) and returns its JSON result. */
  run<A, R>(fn: (scope: PageScope, arg: A) => Promise<R> | R, arg?: A): Promise<R>;
  /** The Playwright page, for anything `run` does not cover. */
  readonly page: Page;
  /** Uncaught errors and console errors of the page so far. */
  readonly errors: string[];
}

// An empty document on the dev server's origin, so dynamic imports resolve against it.
const blankPagePlugin: Plugin = {
  name: 'audio-test-page',
  configureServer(server) {
    server.middlewares.use(blankPage, (_req, res) => {
      res.setHeader('Content-Type', 'text/html; charset=utf-8');
      res.end('<!doctype html><meta charset="utf-8"><title>audio tests</title>');
    });
    server.middlewares.use('/favicon.ico', (_req, res) => {
      res.statusCode = 204;
      res.end();
    });
    // A component's style sheet arrives as a module that hands its text to the dev client; the
    // real client would also dial the update socket this server does not open, and log failures.
    server.middlewares.use('/@vite/client', (_req, res) => {
      res.setHeader('Content-Type', 'text/javascript');
      res.end(devClient);
    });
  },
};

const devClient = `
const sheets = new Map();
export function updateStyle(id, css) {
  let sheet = sheets.get(id);
  if (!sheet) {
    sheet = document.createElement('style');
    sheet.dataset.viteDevId = id;
    document.head.append(sheet);
    sheets.set(id, sheet);
  }
  sheet.textContent = css;
}
export function removeStyle(id) {
  sheets.get(id)?.remove();
  sheets.delete(id);
}
export function createHotContext() {
  return { data: {}, accept() {}, dispose() {}, prune() {}, decline() {}, invalidate() {}, on() {}, off() {}, send() {} };
}
export function injectQuery(url) {
  return url;
}
`;

async function startServer(): Promise<{ server: ViteDevServer; origin: string }> {
  const server = await createServer({
    configFile: false,
    root: projectRoot,
    appType: 'custom',
    logLevel: 'error',
    clearScreen: false,
    cacheDir: join(tmpdir(), 'velmora-audio-tests-vite'),
    optimizeDeps: { noDiscovery: true, include: [] },
    // Pages under test are test builds (see ui/platform/site.ts).
    define: { 'import.meta.env.VELMORA_TEST_BUILD': 'true' },
    server: { host: '127.0.0.1', port: 0, hmr: false, ws: false, watch: null },
    plugins: [blankPagePlugin],
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === 'string') throw new Error('the test server has no TCP address');
  return { server, origin: `http://127.0.0.1:${address.port}` };
}

async function launchBrowser(): Promise<Browser> {
  if (!existsSync(chromiumPath)) throw new Error(`Chromium not found at ${chromiumPath} (apt-get install chromium)`);
  return chromium.launch({
    executablePath: chromiumPath,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

/** An audio page that its owner closes; `useAudioPage` ties one to a test file. */
export interface OpenAudioPage extends AudioPage {
  close(): Promise<void>;
}

/** Starts a dev server and Chromium with one page on the server's origin. */
export async function openAudioPage(): Promise<OpenAudioPage> {
  const { server, origin } = await startServer();
  const browser = await launchBrowser().catch(async (err: unknown) => {
    await server.close();
    throw err;
  });
  const page = await browser.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.goto(origin + blankPage);
  return {
    page,
    errors,
    async run(fn, arg) {
      // The function goes over as source text; the scope is rebuilt in the page. Compilers
      // that keep function names (tsx, for the benchmarks) wrap them in a `__name` helper.
      const call = `(${fn.toString()})({ load: (path) => import(path) }, ${JSON.stringify(arg) ?? 'undefined'})`;
      const expression = `(() => { const __name = (f) => f; return ${call}; })()`;
      return await page.evaluate(expression);
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

/** Opens an audio page for the calling test file and closes it after the file. */
export function useAudioPage(): AudioPage {
  let opened: OpenAudioPage | undefined;

  beforeAll(async () => {
    opened = await openAudioPage();
  });

  afterAll(async () => {
    await opened?.close();
  });

  const current = (): OpenAudioPage => {
    if (!opened) throw new Error('the audio page is not open yet (call useAudioPage at the top level of the file)');
    return opened;
  };

  return {
    get page() {
      return current().page;
    },
    get errors() {
      return current().errors;
    },
    run(fn, arg) {
      return current().run(fn, arg);
    },
  };
}

/** The typed runner of a group's page checks in a Chromium page. */
export function chromiumChecks<G extends CheckGroup>(page: AudioPage, group: G): CheckRunner<G> {
  return checkRunner(group, (g, name, args) =>
    page.run(
      async ({ load }, [path, n, a]) => {
        const checks = await load<Record<string, (...x: unknown[]) => unknown>>(path);
        return checks[n]!(...a);
      },
      [checkModules[g], name, args] as [string, string, unknown[]],
    ),
  );
}
