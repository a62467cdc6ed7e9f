import { describe, expect, it } from 'vitest';

import { AdMobError, createAdInterface, isAdMobError, toAdMobError } from './admob';
import { fakeAdHost, rejectWith } from './testing';

const unsupported = { code: 'UNSUPPORTED_PLATFORM', message: 'this API is not supported on linux' };

describe('toAdMobError', () => {
  const kept = new AdMobError('AD_NOT_READY', 'not yet');
  it.each<[string, unknown, string, string]>([
    ['the plugin error object', unsupported, 'UNSUPPORTED_PLATFORM', 'this API is not supported on linux'],
    ['a code without a message', { code: 'LOAD_FAILED' }, 'LOAD_FAILED', '[object Object]'],
    ['a code with a message that is no text', { code: 'LOAD_FAILED', message: 3 }, 'LOAD_FAILED', '[object Object]'],
    ['a message without a code', { message: 'broken' }, 'NATIVE_ERROR', 'broken'],
    ['a code that is no text', { code: 7, message: 'broken' }, 'NATIVE_ERROR', 'broken'],
    ['an Error', new Error('thrown'), 'NATIVE_ERROR', 'thrown'],
    ['a host refusal', 'Command nope not found', 'NATIVE_ERROR', 'Command nope not found'],
    ['an empty text', '', 'NATIVE_ERROR', 'unknown AdMob plugin error'],
    ['an empty object', {}, 'NATIVE_ERROR', 'unknown AdMob plugin error'],
    ['null', null, 'NATIVE_ERROR', 'unknown AdMob plugin error'],
    ['undefined', undefined, 'NATIVE_ERROR', 'unknown AdMob plugin error'],
    ['a number', 404, 'NATIVE_ERROR', 'unknown AdMob plugin error'],
  ])('%s', (_what, value, code, message) => {
    const error = toAdMobError(value);
    expect(isAdMobError(error)).toBe(true);
    expect(error).toBeInstanceOf(Error);
    expect(error.name).toBe('AdMobError');
    expect({ code: error.code, message: error.message }).toEqual({ code, message });
  });

  it('keeps an AdMobError as it is', () => {
    expect(toAdMobError(kept)).toBe(kept);
    expect(isAdMobError({ code: 'X', message: 'y' })).toBe(false);
  });
});

describe('AdMob', () => {
  it.each<[string, (ad: ReturnType<typeof createAdInterface>['AdMob']) => Promise<unknown>, string, object]>([
    ['initialize()', (ad) => ad.initialize(), 'initialize', { options: {} }],
    ['initialize(null)', (ad) => ad.initialize(null), 'initialize', { options: {} }],
    ['initialize(config)', (ad) => ad.initialize({ isTesting: true }), 'initialize', { options: { isTesting: true } }],
    ['configure()', (ad) => ad.configure(), 'configure', {}],
    ['configure({})', (ad) => ad.configure({}), 'configure', { options: {} }],
    ['isSupported()', (ad) => ad.isSupported(), 'is_supported', {}],
    ['getStatus()', (ad) => ad.getStatus(), 'get_status', {}],
    ['requestConsent()', (ad) => ad.requestConsent(), 'request_consent', {}],
    ['loadInterstitial()', (ad) => ad.loadInterstitial(), 'load_interstitial', { options: {} }],
    [
      'loadInterstitial(options)',
      (ad) => ad.loadInterstitial({ adUnitId: 'u' }),
      'load_interstitial',
      { options: { adUnitId: 'u' } },
    ],
    ['showInterstitial()', (ad) => ad.showInterstitial(), 'show_interstitial', {}],
    ['isInterstitialReady()', (ad) => ad.isInterstitialReady(), 'is_interstitial_ready', {}],
    ['destroyInterstitial()', (ad) => ad.destroyInterstitial(), 'destroy_interstitial', {}],
    ['loadRewarded(null)', (ad) => ad.loadRewarded(null), 'load_rewarded', { options: {} }],
    ['showRewarded()', (ad) => ad.showRewarded(), 'show_rewarded', {}],
    ['isRewardedReady()', (ad) => ad.isRewardedReady(), 'is_rewarded_ready', {}],
    ['destroyRewarded()', (ad) => ad.destroyRewarded(), 'destroy_rewarded', {}],
    ['showBanner()', (ad) => ad.showBanner(), 'show_banner', { options: {} }],
    ['hideBanner()', (ad) => ad.hideBanner(), 'hide_banner', {}],
    ['isBannerVisible()', (ad) => ad.isBannerVisible(), 'is_banner_visible', {}],
    ['setBannerPosition()', (ad) => ad.setBannerPosition(), 'set_banner_position', {}],
    [
      'setBannerPosition(top)',
      (ad) => ad.setBannerPosition({ position: 'top' }),
      'set_banner_position',
      { options: { position: 'top' } },
    ],
    ['destroyBanner()', (ad) => ad.destroyBanner(), 'destroy_banner', {}],
    ['destroy()', (ad) => ad.destroy(), 'destroy', {}],
  ])('%s sends its command with its arguments', async (_call, call, command, args) => {
    const { host, sent } = fakeAdHost();
    await call(createAdInterface(host).AdMob);
    expect(sent).toEqual([{ command: `plugin:plinket|${command}`, args }]);
  });

  it('answers the status text alone for the consent and tracking queries', async () => {
    const { host } = fakeAdHost((command) => ({
      status: command.endsWith('get_consent_status') ? 'unknown' : 'notAvailable',
    }));
    const { AdMob } = createAdInterface(host);
    expect(await AdMob.getConsentStatus()).toBe('unknown');
    expect(await AdMob.getTrackingAuthorizationStatus()).toBe('notAvailable');
    expect(await AdMob.requestTrackingAuthorization()).toBe('notAvailable');
    expect(await AdMob.requestConsent()).toEqual({ status: 'notAvailable' });
  });

  it('turns every rejection into an AdMobError', async () => {
    const { host } = fakeAdHost((command) =>
      rejectWith(
        command.endsWith('configure')
          ? 'invalid argument `options` of command `configure`: it is missing'
          : unsupported,
      ),
    );
    const { AdMob } = createAdInterface(host);
    await expect(AdMob.showBanner()).rejects.toMatchObject({ name: 'AdMobError', ...unsupported });
    await expect(AdMob.configure()).rejects.toMatchObject({
      code: 'NATIVE_ERROR',
      message: 'invalid argument `options` of command `configure`: it is missing',
    });
  });

  it('asks whether it is supported every time, but listens by the first answer', async () => {
    const { host, sent, emit } = fakeAdHost((command) => (command.endsWith('is_supported') ? false : null));
    const { AdMob, isSupportedOnce } = createAdInterface(host);
    await AdMob.isSupported();
    await AdMob.isSupported();
    // Two first questions at once both ask the host; later ones take the stored answer.
    await Promise.all([isSupportedOnce(), isSupportedOnce()]);
    const received: unknown[] = [];
    const stop = await AdMob.on('admob://initialized', (payload) => received.push(payload));
    await AdMob.on('admob://initialized', () => undefined);
    expect(sent.map(({ command }) => command)).toEqual(Array(4).fill('plugin:plinket|is_supported'));

    emit('admob://initialized', { platform: 'linux', testing: true });
    await stop();
    emit('admob://initialized', { platform: 'linux', testing: false });
    expect(received).toEqual([{ platform: 'linux', testing: true }]);
  });

  it('counts a failed support question as unsupported', async () => {
    const { host, sent } = fakeAdHost(() => rejectWith('Command is_supported not found'));
    const { isSupportedOnce } = createAdInterface(host);
    expect(await isSupportedOnce()).toBe(false);
    expect(await isSupportedOnce()).toBe(false);
    expect(sent).toHaveLength(1);
  });

  it('asks a supporting host to send its events', async () => {
    const { host, sent, emit } = fakeAdHost((command) => command.endsWith('is_supported'));
    const { AdMob } = createAdInterface(host);
    const received: unknown[] = [];
    const stop = await AdMob.on('admob://initialized', (payload) => received.push(payload));
    emit('admob://initialized', { platform: 'android', testing: false });
    await stop();
    emit('admob://initialized', { platform: 'android', testing: true });
    expect(received).toEqual([{ platform: 'android', testing: false }]);
    expect(sent).toEqual([
      { command: 'plugin:plinket|is_supported', args: {} },
      { command: 'plugin:admob|register_listener', args: { event: 'admob://initialized' } },
      { command: 'plugin:admob|remove_listener', args: { event: 'admob://initialized' } },
    ]);
  });
});
