// Entry point of the interface. The application shell mounts into #root.
import { guardZoomGestures } from './host';
import { startLocalisation } from './i18n';

document.documentElement.style.background = '#121110';
startLocalisation();
guardZoomGestures();
