// Entry point of the interface: languages first, then the zoom guard, then the shell.
import { h, render } from 'preact';

import '../../assets/style.css';
import { AppShell } from './AppShell';
import { guardZoomGestures } from '../platform';
import { startLocalisation } from './i18n';

startLocalisation();
guardZoomGestures();
const root = document.getElementById('root');
if (root !== null) render(h(AppShell, null), root);
