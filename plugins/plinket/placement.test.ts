import { describe, expect, it, vi } from 'vitest';

import { createAdInterface } from './admob';
import { type PlacementPlatform, type PlacementSettings, createAdPlacement } from './placement';
import { fakeAdHost, rejectWith } from './testing';

const settings: PlacementSettings = {
  liveAds: true,
  iosBannerUnitId: 'ca-app-pub-1111111111111111/1111111111',
  androidBannerUnitId: 'ca-app-pub-2222222222222222/2222222222',
  webAdClientId: '',
  webAdSlot: '',
};
const desktop: PlacementPlatform = { inHost: true, isMobile: false, isIos: false };
const android: PlacementPlatform = { inHost: true, isMobile: true, isIos: false };
const ios: PlacementPlatform = { inHost: true, isMobile: true, isIos: true };

// A placement over a stand-in host whose plugin answers `answer`; counts the script's loads.
function placementOn(platform: PlacementPlatform, answer?: (command: string) => unknown, chosen = settings) {
  const { host, sent } = fakeAdHost(answer);
  const loadScript = vi.fn(async () => createAdInterface(host));
  return { placement: createAdPlacement(platform, chosen, loadScript), sent, loadScript };
}

const commands = (sent: { command: string }[]) => sent.map(({ command }) => command.replace('plugin:plinket|', ''));

describe('the ad placement', () => {
  it('does nothing at all on the desktop', async () => {
    const { placement, sent, loadScript } = placementOn(desktop);
    expect(placement.adsEnabled).toBe(false);
    expect(placement.webAdsConfigured).toBe(false);
    placement.setBannerShown(true);
    placement.setBannerShown(false);
    expect(await placement.loadAdApi()).toBeNull();
    expect(loadScript).not.toHaveBeenCalled();
    expect(sent).toEqual([]);
  });

  it.each<[string, PlacementPlatform, string[]]>([
    ['Android', android, ['initialize', 'configure']],
    ['iOS', ios, ['initialize', 'configure', 'request_tracking_authorization']],
  ])('prepares the script interface once on %s', async (_name, platform, expected) => {
    const { placement, sent, loadScript } = placementOn(platform, () => ({ status: 'notAvailable' }));
    expect(placement.adsEnabled).toBe(true);
    const [first, second] = await Promise.all([placement.loadAdApi(), placement.loadAdApi()]);
    expect(first).not.toBeNull();
    expect(second).toBe(first);
    expect(loadScript).toHaveBeenCalledTimes(1);
    expect(commands(sent)).toEqual(expected);
    expect(sent[0]?.args).toEqual({ options: { isTesting: false } });
    const banner = platform.isIos ? settings.iosBannerUnitId : settings.androidBannerUnitId;
    expect(sent[1]?.args).toEqual({ options: { adUnitIds: { banner } } });
  });

  it('initialises in testing mode without live ads, and configures nothing', async () => {
    const { placement, sent } = placementOn(android, () => null, { ...settings, liveAds: false });
    await placement.loadAdApi();
    expect(sent).toEqual([{ command: 'plugin:plinket|initialize', args: { options: { isTesting: true } } }]);
  });

  it('keeps ads off for the page once the preparation failed', async () => {
    // A plugin that applies the App ID rule refuses the live initialisation, which names no App ID.
    const { placement, sent, loadScript } = placementOn(android, (command) =>
      command.endsWith('initialize') ? rejectWith({ code: 'INVALID_CONFIGURATION', message: 'no App ID' }) : null,
    );
    expect(await placement.loadAdApi()).toBeNull();
    expect(await placement.loadAdApi()).toBeNull();
    placement.setBannerShown(true);
    await placement.loadAdApi();
    expect(loadScript).toHaveBeenCalledTimes(1);
    expect(commands(sent)).toEqual(['initialize']);
  });

  it('shows and hides the banner in order, each step taking the wish as it then is', async () => {
    const { placement, sent } = placementOn(android);
    placement.setBannerShown(true);
    placement.setBannerShown(false);
    placement.setBannerShown(true);
    await expect.poll(() => commands(sent)).toHaveLength(5);
    expect(commands(sent)).toEqual(['initialize', 'configure', 'show_banner', 'show_banner', 'show_banner']);
    expect(sent[2]?.args).toEqual({ options: { position: 'bottom', size: 'banner' } });

    placement.setBannerShown(false);
    await expect.poll(() => commands(sent)).toHaveLength(6);
    expect(commands(sent).at(-1)).toBe('hide_banner');
  });

  it('settles quick changes on the last wish', async () => {
    const { placement, sent } = placementOn(android);
    placement.setBannerShown(true);
    placement.setBannerShown(false);
    await expect.poll(() => commands(sent)).toHaveLength(4);
    expect(commands(sent).slice(2)).toEqual(['hide_banner', 'hide_banner']);
  });

  it('ignores a failed show and tries again at the next change', async () => {
    let shows = 0;
    const { placement, sent } = placementOn(android, (command) =>
      command.endsWith('show_banner') && ++shows === 1 ? rejectWith(new Error('no fill')) : null,
    );
    placement.setBannerShown(true);
    await expect.poll(() => commands(sent)).toHaveLength(3);
    placement.setBannerShown(true);
    await expect.poll(() => commands(sent)).toHaveLength(4);
    expect(commands(sent).slice(2)).toEqual(['show_banner', 'show_banner']);
  });

  it('offers the web banner only to a plain browser with well-formed web settings', () => {
    const web = { ...settings, webAdClientId: 'ca-pub-1234567890123456', webAdSlot: '1234567890' };
    const plain: PlacementPlatform = { inHost: false, isMobile: false, isIos: false };
    expect(createAdPlacement(plain, web, vi.fn()).webAdsConfigured).toBe(true);
    expect(createAdPlacement(plain, web, vi.fn()).adsEnabled).toBe(true);
    expect(createAdPlacement(desktop, web, vi.fn()).webAdsConfigured).toBe(false);
    expect(createAdPlacement(plain, { ...web, webAdSlot: '12' }, vi.fn()).webAdsConfigured).toBe(false);
    expect(createAdPlacement(plain, settings, vi.fn()).adsEnabled).toBe(false);
  });
});
