// Entry point of the interface. The application shell mounts into #root.
import { setBannerShown } from '../../plugins/plinket/placement';
import { guardZoomGestures } from './host';
import { startLocalisation } from './i18n';

document.documentElement.style.background = '#121110';
startLocalisation();
guardZoomGestures();
// The shell's banner wish, handed over once at the start; no shell shows a banner yet.
setBannerShown(false);
