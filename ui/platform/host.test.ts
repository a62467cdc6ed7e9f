import { afterEach, describe, expect, it } from 'vitest';

import {
  type HostBridge,
  type PlatformFlags,
  cancelsZoom,
  fullScreenCommand,
  guardZoomGestures,
  openUrl,
  platformFlags,
  quitApp,
  setFullScreen,
} from './host';

const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15';
const WINDOWS =
  'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0';
const ANDROID =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';
const IPHONE =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148';
const MAC =
  'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15';

const flags = (inHost: boolean, rest: Partial<PlatformFlags> = {}): PlatformFlags => ({
  inHost,
  isAndroid: false,
  isIos: false,
  isMobile: false,
  isMacDesktop: false,
  isAndroidHost: false,
  ...rest,
});

describe('platform flags', () => {
  it.each([
    ['Linux in the host', true, LINUX, 0, flags(true)],
    ['Linux with a touch screen', true, LINUX, 10, flags(true)],
    ['Windows outside the host', false, WINDOWS, 0, flags(false)],
    ['no user agent', true, '', 0, flags(true)],
    ['Android in the host', true, ANDROID, 5, flags(true, { isAndroid: true, isMobile: true, isAndroidHost: true })],
    ['Android outside the host', false, ANDROID.toUpperCase(), 5, flags(false, { isAndroid: true, isMobile: true })],
    ['an iPhone', true, IPHONE, 5, flags(true, { isIos: true, isMobile: true })],
    ['a tablet asking for desktop pages', true, MAC, 5, flags(true, { isIos: true, isMobile: true })],
    ['a Mac', true, MAC, 0, flags(true, { isMacDesktop: true })],
    ['a "macintosh" in other letter case', true, MAC.replace('Macintosh', 'macintosh'), 5, flags(true)],
  ])('%s', (_, bridge, userAgent, maxTouchPoints, expected) => {
    expect(platformFlags({ bridge, userAgent, maxTouchPoints })).toEqual(expected);
  });

  it.each([
    [flags(true), 'plugin:window|set_fullscreen'],
    [flags(true, { isMacDesktop: true }), 'plugin:window|set_simple_fullscreen'],
    [flags(true, { isAndroid: true, isMobile: true, isAndroidHost: true }), undefined],
    [flags(true, { isIos: true, isMobile: true }), undefined],
  ])('full screen on %j is %s', (platform, command) => {
    expect(fullScreenCommand(platform)).toBe(command);
  });
});

describe('the host calls', () => {
  const calls: [string, unknown][] = [];
  const fakeBridge = (fails: boolean): HostBridge => ({
    os: 'linux',
    windowLabel: 'main',
    webviewLabel: 'main',
    invoke<T>(command: string, args?: unknown): Promise<T> {
      calls.push([command, args]);
      return fails ? Promise.reject('Command not allowed by ACL') : Promise.resolve(null as T);
    },
    listen: () => Promise.resolve(async () => undefined),
  });
  const withBridge = (bridge: HostBridge | undefined) => Object.assign(globalThis, { velmoraHost: bridge });

  afterEach(() => {
    calls.length = 0;
    withBridge(undefined);
  });

  it('send the window, opener and quit commands with their arguments', async () => {
    withBridge(fakeBridge(false));
    await setFullScreen(false);
    await setFullScreen(true);
    expect(await openUrl('https://velmora.kestrune.com/pair?code=AB12')).toBe(true);
    await quitApp();
    expect(calls).toEqual([
      ['plugin:window|set_fullscreen', { label: 'main', value: false }],
      ['plugin:window|set_fullscreen', { label: 'main', value: true }],
      ['plugin:opener|open_url', { url: 'https://velmora.kestrune.com/pair?code=AB12' }],
      ['quit', {}],
    ]);
  });

  it('swallow the host refusing them; the opener says it did not open the address', async () => {
    withBridge(fakeBridge(true));
    await expect(setFullScreen(true)).resolves.toBeUndefined();
    await expect(openUrl('https://example.org/')).resolves.toBe(false);
    await expect(quitApp()).resolves.toBeUndefined();
    expect(calls).toHaveLength(3);
  });

  it('do nothing without a host', async () => {
    await expect(setFullScreen(true)).resolves.toBeUndefined();
    await expect(openUrl('https://example.org/')).resolves.toBe(false);
  });
});

describe('the zoom guard', () => {
  const event = (type: string, fields: Record<string, unknown> = {}) =>
    Object.assign(new Event(type, { cancelable: true }), fields);
  const touches = (n: number) => ({ touches: { length: n } });

  it.each<[string, Record<string, unknown>, boolean]>([
    ['gesturestart', {}, true],
    ['gesturechange', {}, true],
    ['gestureend', {}, true],
    ['touchmove', touches(2), true],
    ['touchmove', touches(1), false],
    ['wheel', { ctrlKey: true }, true],
    ['wheel', { ctrlKey: false, metaKey: true }, false],
    ['wheel', { ctrlKey: false }, false],
    ...['+', '=', '-', '_', '0', 'Add', 'Subtract'].flatMap((key) => [
      ['keydown', { key, ctrlKey: true, metaKey: false }, true] as [string, Record<string, unknown>, boolean],
      ['keydown', { key, ctrlKey: false, metaKey: true }, true] as [string, Record<string, unknown>, boolean],
    ]),
    ['keydown', { key: '9', ctrlKey: true, metaKey: false }, false],
    ['keydown', { key: '=', ctrlKey: false, metaKey: false }, false],
    ['keydown', { key: 'o', ctrlKey: true, metaKey: false }, false],
    ['keyup', { key: '=', ctrlKey: true, metaKey: false }, false],
    ['click', { ctrlKey: true }, false],
  ])('%s %j is cancelled: %s', (type, fields, cancelled) => {
    const target = new EventTarget();
    guardZoomGestures(target);
    const e = event(type, fields);
    target.dispatchEvent(e);
    expect(e.defaultPrevented).toBe(cancelled);
    expect(cancelsZoom(e)).toBe(cancelled);
  });
});
