// The platform folder as the rest of the interface sees it: what is used from outside it.
export {
  guardZoomGestures,
  hostBridge,
  inHost,
  invokeHost,
  isAndroid,
  isIos,
  isMobile,
  openUrl,
  setFullScreen,
  usableScreenSize,
} from './host';
export type { HostBridge } from './host';
export { serviceBase, siteDomain, siteUrl } from './site';
