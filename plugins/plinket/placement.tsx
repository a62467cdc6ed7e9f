// Whether the interface shows ads at all, the one-time preparation of the ad script interface,
// and the banner that the shell asks for. Ads run only on a mobile device inside the host: on
// the desktop nothing here loads the script interface or sends a request.
import { inHost, isIos, isMobile } from '../../ui/platform';
import * as adSettings from './ad-settings';
import type { AdMobApi } from './admob';
import './placement.css';

export interface PlacementPlatform {
  readonly inHost: boolean;
  readonly isMobile: boolean;
  readonly isIos: boolean;
}

export interface PlacementSettings {
  readonly liveAds: boolean;
  readonly iosBannerUnitId: string;
  readonly androidBannerUnitId: string;
  readonly webAdClientId: string;
  readonly webAdSlot: string;
}

export interface AdPlacement {
  // The web banner can serve only a plain browser with well-formed web ad settings.
  readonly webAdsConfigured: boolean;
  readonly adsEnabled: boolean;
  loadAdApi(): Promise<AdMobApi | null>;
  setBannerShown(wanted: boolean): void;
}

const wellFormedClient = /^ca-pub-\d{16}$/;
const wellFormedSlot = /^\d{10}$/;

export function createAdPlacement(
  platform: PlacementPlatform,
  settings: PlacementSettings,
  loadScript: () => Promise<{ AdMob: AdMobApi }>,
): AdPlacement {
  const webAdsConfigured =
    !platform.inHost && wellFormedClient.test(settings.webAdClientId) && wellFormedSlot.test(settings.webAdSlot);

  async function prepare(): Promise<AdMobApi | null> {
    if (!platform.isMobile || !platform.inHost) return null;
    try {
      const { AdMob } = await loadScript();
      await AdMob.initialize({ isTesting: !settings.liveAds });
      if (settings.liveAds) {
        const banner = platform.isIos ? settings.iosBannerUnitId : settings.androidBannerUnitId;
        await AdMob.configure({ adUnitIds: { banner } });
      }
      if (platform.isIos) await AdMob.requestTrackingAuthorization();
      return AdMob;
    } catch {
      // A failed preparation leaves ads off until the page is reloaded.
      return null;
    }
  }

  let prepared: Promise<AdMobApi | null> | undefined;
  function loadAdApi(): Promise<AdMobApi | null> {
    prepared ??= prepare();
    return prepared;
  }

  // Show and hide requests run one after another; each reads the wish when it runs, so quick
  // changes settle on the last one.
  let bannerWish = false;
  let bannerQueue: Promise<void> = Promise.resolve();
  function setBannerShown(wanted: boolean): void {
    if (!platform.isMobile) return;
    bannerWish = wanted;
    bannerQueue = bannerQueue.then(async () => {
      const AdMob = await loadAdApi();
      if (!AdMob) return;
      try {
        if (bannerWish) await AdMob.showBanner({ position: 'bottom', size: 'banner' });
        else await AdMob.hideBanner();
      } catch {
        // The next change of the wish tries again.
      }
    });
  }

  return {
    webAdsConfigured,
    adsEnabled: webAdsConfigured || (platform.isMobile && platform.inHost),
    loadAdApi,
    setBannerShown,
  };
}

export const { webAdsConfigured, adsEnabled, loadAdApi, setBannerShown } = createAdPlacement(
  { inHost, isMobile, isIos },
  adSettings,
  // The whole module, which keeps every export of the script interface in its chunk.
  () => import('./admob'),
);

// The web banner of a plain browser. This program always runs inside the host and has no web ad
// settings, so there is no web banner to draw.
export function WebBanner(_props: { show: boolean }) {
  return null;
}
