// The ad-service plugin in the running program, seen from its page: every command's answer,
// the error objects, the event, the access policy, the script interface, and the placement
// that sends nothing on this platform.
import { readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  type Json,
  type Program,
  type Workspace,
  launchProgram,
  openWorkspace,
  waitFor,
} from '../../../../host/tests/e2e/harness';

let workspace: Workspace | undefined;
let program: Program;

// Counts the page's IPC requests from before its first script runs.
const recorder = `(() => {
  const sent = [];
  const fetchIpc = window.fetch;
  window.fetch = function (input, init) {
    const url = String(input instanceof Request ? input.url : input);
    if (url.startsWith('ipc://localhost/')) sent.push(decodeURIComponent(url.slice('ipc://localhost/'.length)));
    return fetchIpc.call(this, input, init);
  };
  Object.defineProperty(window, '__ipcSent', { value: sent });
})();`;

const adScript = readdirSync(resolve(import.meta.dirname, '../../../../build/ui/assets')).find((name) =>
  /^admob-.*\.js$/.test(name),
);

beforeAll(async () => {
  workspace = await openWorkspace();
  const script = join(workspace.home, 'recorder.js');
  writeFileSync(script, recorder);
  program = await launchProgram(workspace.display, workspace.home, { VELMORA_TEST_PAGE_SCRIPT: script });
});

afterAll(async () => {
  await program?.stop();
  await workspace?.close();
});

// A call from the page: its value (or rejection) with the member order of each object in it.
async function call(command: string, args: Json = {}): Promise<{ ok: boolean; value: Json; keys: string[] }> {
  return program.session.run(
    `let outcome;
     try { outcome = { ok: true, value: await window.velmoraHost.invoke(args[0], args[1]) }; }
     catch (error) { outcome = { ok: false, value: error }; }
     const value = outcome.value;
     return { ...outcome, keys: value && typeof value === 'object' ? Object.keys(value) : [] };`,
    command,
    args,
  );
}

const statusKeys = [
  'initialized',
  'platform',
  'testing',
  'consentStatus',
  'trackingStatus',
  'interstitialReady',
  'rewardedReady',
  'bannerVisible',
];
const freshStatus = {
  initialized: false,
  platform: 'linux',
  testing: false,
  consentStatus: 'unknown',
  trackingStatus: 'notAvailable',
  interstitialReady: false,
  rewardedReady: false,
  bannerVisible: false,
};
const unsupported = { code: 'UNSUPPORTED_PLATFORM', message: 'this API is not supported on linux' };

describe('the placement on this desktop', () => {
  it('sends no plugin request while the player opens and plays a demo, loads no ad script and reserves no room', async () => {
    const page = await program.session.run<{
      plinket: string[];
      fullScreen: boolean;
      fetchedAdScript: boolean;
      adSpace: boolean;
    }>(`
      const until = async (test) => {
        for (;;) {
          if (test()) return;
          await new Promise((done) => setTimeout(done, 50));
        }
      };
      await until(() => document.querySelector('select.demo'));
      const menu = document.querySelector('select.demo');
      menu.value = 'ode-to-joy';
      menu.dispatchEvent(new Event('change', { bubbles: true }));
      await until(() => document.querySelector('.stage-canvas'));
      // Every change of the banner wish: playing, the settings panel and the open dialog.
      document.querySelector('[data-action=play]').click();
      await until(() => velmoraShell.playing && velmoraShell.state.shownPosition > 0.5);
      document.querySelector('[data-action=play]').click();
      await until(() => !velmoraShell.playing);
      document.querySelector('.topbar .icon-button').click();
      await until(() => document.querySelector('.settings'));
      document.querySelector('.settings-head .icon-button').click();
      document.querySelector('.topbar .chip').click();
      await until(() => document.querySelector('.open-dialog'));
      document.querySelector('.open-close').click();
      await until(() => !document.querySelector('.open-dialog'));
      return {
        plinket: window.__ipcSent.filter((command) => command.startsWith('plugin:plinket|')),
        // The player's own requests are seen: leaving full screen at start.
        fullScreen: window.__ipcSent.includes('plugin:window|set_fullscreen'),
        fetchedAdScript: performance.getEntriesByType('resource').some((entry) => /admob-/.test(entry.name)),
        adSpace: document.querySelector('.ad-space') !== null,
      };`);
    expect(page).toEqual({ plinket: [], fullScreen: true, fetchedAdScript: false, adSpace: false });
    // The ad script is part of the program all the same.
    expect(adScript).toBeDefined();
  });
});

describe('the plugin', () => {
  it('answers its queries with the defaults, in member order', async () => {
    const status = await call('plugin:plinket|get_status', { anything: [1, 2] });
    expect(status).toEqual({ ok: true, value: freshStatus, keys: statusKeys });
    expect(await call('plugin:plinket|is_supported')).toEqual({ ok: true, value: false, keys: [] });
    for (const query of ['is_interstitial_ready', 'is_rewarded_ready', 'is_banner_visible'])
      expect(await call(`plugin:plinket|${query}`)).toEqual({ ok: true, value: false, keys: [] });
    expect(await call('plugin:plinket|get_consent_status')).toEqual({
      ok: true,
      value: { status: 'unknown' },
      keys: ['status'],
    });
    for (const tracking of ['get_tracking_authorization_status', 'request_tracking_authorization'])
      expect(await call(`plugin:plinket|${tracking}`)).toEqual({
        ok: true,
        value: { status: 'notAvailable' },
        keys: ['status'],
      });
  });

  it.each<[string, Json]>([
    ['request_consent', {}],
    ['load_interstitial', {}],
    ['load_interstitial', { options: { adUnitId: 'ca-app-pub-1234567890123456/1234567890' } }],
    ['show_interstitial', {}],
    ['destroy_interstitial', {}],
    ['load_rewarded', { options: null }],
    ['show_rewarded', {}],
    ['destroy_rewarded', {}],
    ['show_banner', {}],
    ['show_banner', { options: { position: 'bottom', size: 'banner' } }],
    ['hide_banner', {}],
    ['set_banner_position', { options: { position: 'top' } }],
    ['destroy_banner', {}],
  ])('%s %j fails as unsupported', async (command, args) => {
    expect(await call(`plugin:plinket|${command}`, args)).toEqual({
      ok: false,
      value: unsupported,
      keys: ['code', 'message'],
    });
  });

  it.each<[string, Json, string]>([
    ['configure', {}, 'invalid argument `options` of command `configure`: it is missing'],
    ['set_banner_position', {}, 'invalid argument `options` of command `set_banner_position`: it is missing'],
    [
      'set_banner_position',
      { options: { position: 'Top' } },
      'invalid argument `options` of command `set_banner_position`: unknown variant `Top`, expected one of `top`, `bottom`',
    ],
    [
      'show_banner',
      { options: [] },
      'invalid argument `options` of command `show_banner`: invalid length 0, expected struct ShowBannerOptions with 3 elements',
    ],
  ])('%s %j is refused for its arguments', async (command, args, text) => {
    expect(await call(`plugin:plinket|${command}`, args)).toEqual({ ok: false, value: text, keys: [] });
  });

  it('is refused by the access policy under any other spelling', async () => {
    for (const command of [
      'plugin:plinket|Destroy',
      'plugin:plinket|destroy ',
      'plugin:plinket|destroyx',
      'plugin:Plinket|destroy',
    ])
      expect(await call(command)).toEqual({ ok: false, value: `Command ${command} not allowed by ACL`, keys: [] });
    // Granted, but this platform handles no listener commands.
    expect(await call('plugin:plinket|register_listener', { event: 'x' })).toEqual({
      ok: false,
      value: 'Command register_listener not found',
      keys: [],
    });
  });

  it('initialises once, announcing it on the event bus', async () => {
    await program.session.run(`
      window.__adEvents = [];
      window.__marks = [];
      await window.velmoraHost.listen('admob://initialized', (payload) => window.__adEvents.push({ payload, keys: Object.keys(payload) }));
      await window.velmoraHost.listen('test://mark', (payload) => window.__marks.push(payload));
      return null;`);
    const events = () => program.session.run<Json[]>('return window.__adEvents;');
    // Events arrive in the order they are sent: once the mark is in, anything before it is too.
    const settle = async (mark: number) => {
      await call('plugin:event|emit', { event: 'test://mark', payload: mark });
      await waitFor('the mark', async () =>
        (await program.session.run<number[]>('return window.__marks;')).includes(mark) ? true : undefined,
      );
    };

    expect(await call('plugin:plinket|initialize')).toEqual({
      ok: false,
      value: {
        code: 'INVALID_CONFIGURATION',
        message:
          'invalid configuration: an AdMob App ID is required: set `appId` or the per-platform `androidAppId`/`iosAppId` in ' +
          '`AdMob.initialize()` (or in the `plugins > plinket` section of config/app_config.cpp)',
      },
      keys: ['code', 'message'],
    });
    expect(
      await call('plugin:plinket|initialize', { options: { appId: 'ca-app-pub-1234567890123456/1234567890' } }),
    ).toMatchObject({
      ok: false,
      value: { code: 'INVALID_CONFIGURATION' },
    });
    await settle(1);
    expect(await events()).toEqual([]);

    const answer = {
      ok: true,
      value: { initialized: true, platform: 'linux', testing: true },
      keys: ['initialized', 'platform', 'testing'],
    };
    expect(await call('plugin:plinket|initialize', { options: { isTesting: true } })).toEqual(answer);
    await waitFor('the event', async () => ((await events()).length > 0 ? true : undefined));
    expect(await call('plugin:plinket|initialize', { options: { appId: 'nonsense' } })).toEqual(answer);
    await settle(2);
    expect(await events()).toEqual([{ payload: { platform: 'linux', testing: true }, keys: ['platform', 'testing'] }]);

    expect(await call('plugin:plinket|destroy')).toEqual({ ok: true, value: null, keys: [] });
    expect((await call('plugin:plinket|get_status')).value).toEqual({ ...freshStatus, testing: true });
    expect(await call('plugin:plinket|initialize', { options: null })).toEqual(answer);
    await waitFor('the second event', async () => ((await events()).length === 2 ? true : undefined));
  });

  it('stores ad unit ids only when every given one is well shaped', async () => {
    const good = 'ca-app-pub-1234567890123456/1234567890';
    expect(
      await call('plugin:plinket|configure', { options: { adUnitIds: { banner: good, interstitial: 'bad' } } }),
    ).toEqual({
      ok: false,
      value: {
        code: 'INVALID_CONFIGURATION',
        message:
          'invalid configuration: `bad` is not a valid Ad Unit ID; expected the `ca-app-pub-<publisher id>/<ad unit id>` shape from the AdMob console',
      },
      keys: ['code', 'message'],
    });
    expect(await call('plugin:plinket|configure', { options: {} })).toEqual({ ok: true, value: null, keys: [] });
    expect(await call('plugin:plinket|configure', { options: { adUnitIds: { banner: good } } })).toEqual({
      ok: true,
      value: null,
      keys: [],
    });
  });
});

describe('the script interface in the page', () => {
  it('reaches the plugin and turns its failures into AdMobErrors', async () => {
    const outcome = await program.session.run<Record<string, Json>>(
      `const { AdMob, AdMobError, isAdMobError, default: byDefault } = await import('./assets/' + args[0]);
       const failure = async (promise) => promise.then(() => 'resolved', (error) =>
         ({ adError: isAdMobError(error) && error instanceof AdMobError, name: error.name, code: error.code, message: error.message }));
       const received = [];
       const stop = await AdMob.on('admob://initialized', (payload) => received.push(payload));
       await AdMob.destroy();
       const initialized = await AdMob.initialize({ isTesting: true });
       while (received.length === 0) await new Promise((done) => setTimeout(done, 20));
       await stop();
       return {
         sameObject: byDefault === AdMob,
         supported: await AdMob.isSupported(),
         consent: await AdMob.getConsentStatus(),
         tracking: await AdMob.requestTrackingAuthorization(),
         status: await AdMob.getStatus(),
         initialized,
         received,
         showBanner: await failure(AdMob.showBanner()),
         configure: await failure(AdMob.configure()),
       };`,
      adScript ?? '',
    );
    expect(outcome).toEqual({
      sameObject: true,
      supported: false,
      consent: 'unknown',
      tracking: 'notAvailable',
      status: { ...freshStatus, initialized: true, testing: true },
      initialized: { initialized: true, platform: 'linux', testing: true },
      received: [{ platform: 'linux', testing: true }],
      showBanner: { adError: true, name: 'AdMobError', ...unsupported },
      configure: {
        adError: true,
        name: 'AdMobError',
        code: 'NATIVE_ERROR',
        message: 'invalid argument `options` of command `configure`: it is missing',
      },
    });
  });
});
