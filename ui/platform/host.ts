// The interface's calls into the native host, and the platform flags the rest of the
// interface tests. The host injects `window.velmoraHost` before any page script runs; every
// call below fails quietly, since a window that stays as it is must never stop the player.

/** The bridge as the host injects it into the program's own pages. */
export interface HostBridge {
  readonly os: string;
  readonly windowLabel: string;
  readonly webviewLabel: string;
  /** A JSON argument record, or bytes as the raw body with the other arguments in headers. */
  invoke<T = unknown>(
    command: string,
    args?: Record<string, unknown> | Uint8Array | ArrayBuffer,
    options?: { headers?: Record<string, string> },
  ): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
}

declare global {
  interface Window {
    velmoraHost?: HostBridge;
  }
}

/** The bridge, when the page runs inside the host. */
export function hostBridge(): HostBridge | undefined {
  return (globalThis as { velmoraHost?: HostBridge }).velmoraHost;
}

/** What the flags are worked out from. */
export interface PlatformProbe {
  readonly bridge: boolean;
  /** The web view's user-agent text, empty when there is none. */
  readonly userAgent: string;
  readonly maxTouchPoints: number;
}

export interface PlatformFlags {
  readonly inHost: boolean;
  readonly isAndroid: boolean;
  readonly isIos: boolean;
  readonly isMobile: boolean;
  readonly isMacDesktop: boolean;
  readonly isAndroidHost: boolean;
}

export function platformFlags({ bridge, userAgent, maxTouchPoints }: PlatformProbe): PlatformFlags {
  const isAndroid = /android/i.test(userAgent);
  // A tablet that asks for desktop pages calls itself a Macintosh; only its touch points tell.
  const mac = userAgent.includes('Macintosh');
  const isIos = /iphone|ipad|ipod/i.test(userAgent) || (mac && maxTouchPoints > 1);
  return {
    inHost: bridge,
    isAndroid,
    isIos,
    isMobile: isAndroid || isIos,
    isMacDesktop: mac && !isIos,
    isAndroidHost: bridge && isAndroid,
  };
}

function probePlatform(): PlatformProbe {
  const nav = globalThis.navigator as Navigator | undefined;
  return {
    bridge: hostBridge() !== undefined,
    userAgent: nav?.userAgent ?? '',
    maxTouchPoints: nav?.maxTouchPoints ?? 0,
  };
}

/** Fixed when the script starts. */
export const platform: PlatformFlags = platformFlags(probePlatform());
export const { inHost, isAndroid, isIos, isMobile, isMacDesktop, isAndroidHost } = platform;

/** A call to the host; rejects with the host's error value, or when there is no host. */
export function invokeHost<T = unknown>(
  command: string,
  args: Record<string, unknown> | Uint8Array | ArrayBuffer = {},
  options?: { headers?: Record<string, string> },
): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new Error(`no host to answer ${command}`));
  return bridge.invoke<T>(command, args, options);
}

/** Sends `command`; answers whether the host carried it out. Never fails. */
async function send(command: string, args: (bridge: HostBridge) => Record<string, unknown>): Promise<boolean> {
  const bridge = hostBridge();
  if (!bridge) return false;
  try {
    await bridge.invoke(command, args(bridge));
    return true;
  } catch {
    // The interface carries on as it is.
    return false;
  }
}

/** The full-screen command for the platform; none on a mobile device. */
export function fullScreenCommand(flags: PlatformFlags): string | undefined {
  if (flags.isMobile) return undefined;
  return flags.isMacDesktop ? 'plugin:window|set_simple_fullscreen' : 'plugin:window|set_fullscreen';
}

/** Puts the window into full screen or out of it; never fails. */
export async function setFullScreen(on: boolean): Promise<void> {
  const command = fullScreenCommand(platform);
  if (command !== undefined) await send(command, (bridge) => ({ label: bridge.windowLabel, value: on }));
}

/** Opens `url` in the system browser; answers whether the host's opener did. Never fails. */
export function openUrl(url: string): Promise<boolean> {
  return send('plugin:opener|open_url', () => ({ url }));
}

/** Asks the host to end the program. */
export async function quitApp(): Promise<void> {
  await send('quit', () => ({}));
}

const ZOOM_KEYS = new Set(['+', '=', '-', '_', '0', 'Add', 'Subtract']);

/** Whether the zoom guard cancels `event`: gestures, pinches and the zoom keys and wheel. */
export function cancelsZoom(event: Event): boolean {
  switch (event.type) {
    case 'gesturestart':
    case 'gesturechange':
    case 'gestureend':
      return true;
    case 'touchmove':
      return ((event as TouchEvent).touches?.length ?? 0) > 1;
    case 'wheel':
      return (event as WheelEvent).ctrlKey;
    case 'keydown': {
      const key = event as KeyboardEvent;
      return (key.ctrlKey || key.metaKey) && ZOOM_KEYS.has(key.key);
    }
    default:
      return false;
  }
}

/** Keeps the page at its own scale for the life of the page: installed once, before the first render. */
export function guardZoomGestures(target: EventTarget = document): void {
  const guard = (event: Event) => {
    if (cancelsZoom(event)) event.preventDefault();
  };
  for (const type of ['gesturestart', 'gesturechange', 'gestureend', 'touchmove', 'wheel', 'keydown']) {
    target.addEventListener(type, guard, { passive: false });
  }
}

/** A size in CSS pixels. */
export interface ScreenSize {
  readonly w: number;
  readonly h: number;
}

/** The area a full-screen view can use: the screen (on a phone, the window) less the safe-area insets. */
export function usableScreenSize(): ScreenSize {
  const probe = document.createElement('div');
  probe.style.cssText =
    'position:fixed;visibility:hidden;pointer-events:none;' +
    'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.body.append(probe);
  const style = getComputedStyle(probe);
  const inset = (side: 'Top' | 'Right' | 'Bottom' | 'Left') => {
    const value = parseFloat(style[`padding${side}`]);
    return Number.isFinite(value) ? value : 0;
  };
  const top = inset('Top');
  const right = inset('Right');
  const bottom = inset('Bottom');
  const left = inset('Left');
  probe.remove();
  const base = isMobile ? { w: innerWidth, h: innerHeight } : { w: screen.width, h: screen.height };
  return { w: base.w - left - right, h: base.h - top - bottom };
}
