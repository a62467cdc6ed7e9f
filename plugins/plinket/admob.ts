// The ad service's script interface: one method per command of the host's `plinket` plugin,
// and `on` for its events. Loaded on demand, and only on a mobile device inside the host.
import { hostBridge, invokeHost } from '../../ui/platform';

export type Platform = 'android' | 'ios' | 'windows' | 'macos' | 'linux';
export type ConsentStatus = 'unknown' | 'required' | 'notRequired' | 'obtained';
export type TrackingStatus = 'notDetermined' | 'restricted' | 'denied' | 'authorized' | 'notAvailable';
export type BannerPosition = 'top' | 'bottom';
export type BannerSize = 'banner' | 'largeBanner' | 'mediumRectangle' | 'fullBanner' | 'leaderboard' | 'adaptive';

export interface AdMobConfig {
  appId?: string | null;
  androidAppId?: string | null;
  iosAppId?: string | null;
  isTesting?: boolean;
  initializeOnStartup?: boolean;
  requestTrackingAuthorization?: boolean;
  automaticallyRequestConsent?: boolean;
  debug?: boolean;
}

export interface AdUnitIds {
  banner?: string | null;
  interstitial?: string | null;
  rewarded?: string | null;
}

export interface ConfigureOptions {
  adUnitIds?: AdUnitIds;
}

export interface LoadAdOptions {
  adUnitId?: string | null;
}

export interface ShowBannerOptions {
  adUnitId?: string | null;
  position?: BannerPosition | null;
  size?: BannerSize | null;
}

export interface SetBannerPositionOptions {
  position: BannerPosition;
}

export interface InitializeResult {
  initialized: boolean;
  platform: Platform;
  testing: boolean;
}

export interface AdStatus {
  initialized: boolean;
  platform: Platform;
  testing: boolean;
  consentStatus: ConsentStatus;
  trackingStatus: TrackingStatus;
  interstitialReady: boolean;
  rewardedReady: boolean;
  bannerVisible: boolean;
}

export interface StatusResult<S> {
  status: S;
}

export interface InitializedEvent {
  platform: Platform;
  testing: boolean;
}

// What the interface needs of the host: its IPC call and its event bus.
export interface AdHost {
  invoke<T>(command: string, args: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
}

// Every failure of a call: the plugin's code ("NATIVE_ERROR" for one that carries none).
export class AdMobError extends Error {
  override readonly name = 'AdMobError';

  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

export function isAdMobError(value: unknown): value is AdMobError {
  return value instanceof AdMobError;
}

// The plugin rejects with {code, message}; the host's own refusals (unknown command, bad
// arguments, access) are plain texts.
export function toAdMobError(value: unknown): AdMobError {
  if (value instanceof AdMobError) return value;
  if (typeof value === 'object' && value !== null) {
    const { code, message } = value as { code?: unknown; message?: unknown };
    // eslint-disable-next-line @typescript-eslint/no-base-to-string -- whatever the native side sent, as text
    if (typeof code === 'string') return new AdMobError(code, typeof message === 'string' ? message : String(value));
    if (typeof message === 'string') return new AdMobError('NATIVE_ERROR', message);
  }
  if (typeof value === 'string' && value !== '') return new AdMobError('NATIVE_ERROR', value);
  return new AdMobError('NATIVE_ERROR', 'unknown AdMob plugin error');
}

const commandPrefix = 'plugin:plinket|';
// The plugin name under which a mobile host delivers the plugin's own events.
const listenerPlugin = 'admob';

type Unlisten = () => Promise<void>;

// The script interface over a host: `AdMob` and the two calls it is made of.
export function createAdInterface(host: AdHost) {
  async function callAdCommand<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    try {
      return await host.invoke<T>(commandPrefix + command, args);
    } catch (error) {
      throw toAdMobError(error);
    }
  }

  // The host's answer is kept once it has come; calls made before it all ask.
  let supported: boolean | undefined;
  async function isSupportedOnce(): Promise<boolean> {
    if (supported !== undefined) return supported;
    let answer: boolean;
    try {
      answer = (await host.invoke<unknown>(commandPrefix + 'is_supported', {})) === true;
    } catch {
      answer = false;
    }
    supported = answer;
    return answer;
  }

  // A native listener: the plugin is asked to send the event, which then arrives on the bus.
  async function addPluginListener(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    await host.invoke(`plugin:${listenerPlugin}|register_listener`, { event });
    const stop = await host.listen(event, handler);
    return async () => {
      await stop();
      await host.invoke(`plugin:${listenerPlugin}|remove_listener`, { event });
    };
  }

  const withOptions = (options: object | null | undefined) => ({ options: options ?? {} });
  const passOptions = (options: object | undefined): Record<string, unknown> =>
    options === undefined ? {} : { options };

  const AdMob = {
    initialize: (options?: AdMobConfig | null) => callAdCommand<InitializeResult>('initialize', withOptions(options)),
    configure: (options?: ConfigureOptions) => callAdCommand<null>('configure', passOptions(options)),
    isSupported: () => callAdCommand<boolean>('is_supported'),
    getStatus: () => callAdCommand<AdStatus>('get_status'),
    requestConsent: () => callAdCommand<StatusResult<ConsentStatus>>('request_consent'),
    getConsentStatus: async () => (await callAdCommand<StatusResult<ConsentStatus>>('get_consent_status')).status,
    requestTrackingAuthorization: async () =>
      (await callAdCommand<StatusResult<TrackingStatus>>('request_tracking_authorization')).status,
    getTrackingAuthorizationStatus: async () =>
      (await callAdCommand<StatusResult<TrackingStatus>>('get_tracking_authorization_status')).status,
    loadInterstitial: (options?: LoadAdOptions | null) =>
      callAdCommand<unknown>('load_interstitial', withOptions(options)),
    showInterstitial: () => callAdCommand<unknown>('show_interstitial'),
    isInterstitialReady: () => callAdCommand<boolean>('is_interstitial_ready'),
    destroyInterstitial: () => callAdCommand<unknown>('destroy_interstitial'),
    loadRewarded: (options?: LoadAdOptions | null) => callAdCommand<unknown>('load_rewarded', withOptions(options)),
    showRewarded: () => callAdCommand<unknown>('show_rewarded'),
    isRewardedReady: () => callAdCommand<boolean>('is_rewarded_ready'),
    destroyRewarded: () => callAdCommand<unknown>('destroy_rewarded'),
    showBanner: (options?: ShowBannerOptions | null) => callAdCommand<unknown>('show_banner', withOptions(options)),
    hideBanner: () => callAdCommand<unknown>('hide_banner'),
    isBannerVisible: () => callAdCommand<boolean>('is_banner_visible'),
    setBannerPosition: (options?: SetBannerPositionOptions) =>
      callAdCommand<unknown>('set_banner_position', passOptions(options)),
    destroyBanner: () => callAdCommand<unknown>('destroy_banner'),
    destroy: () => callAdCommand<null>('destroy'),
    // eslint-disable-next-line @typescript-eslint/no-unnecessary-type-parameters -- lets the caller name the payload's type
    async on<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
      const deliver = (payload: unknown) => handler(payload as T);
      return (await isSupportedOnce()) ? addPluginListener(event, deliver) : host.listen(event, deliver);
    },
  };
  return { AdMob, callAdCommand, isSupportedOnce };
}

export type AdMobApi = ReturnType<typeof createAdInterface>['AdMob'];

const bridgeHost: AdHost = {
  invoke: (command, args) => invokeHost(command, args),
  listen: (event, handler) => {
    const bridge = hostBridge();
    return bridge ? bridge.listen(event, handler) : Promise.reject(new Error(`no host to listen for ${event}`));
  },
};

export const { AdMob, callAdCommand, isSupportedOnce } = createAdInterface(bridgeHost);
export default AdMob;
