// Entry point of the interface: the zoom guard, then the shell once its language is in.
import { h, render } from 'preact';

import '../../assets/style.css';
import { AppShell } from './AppShell';
import { guardZoomGestures } from '../platform';
import { startLocalisation } from './i18n';

guardZoomGestures();
void startLocalisation().then(() => {
  const root = document.getElementById('root');
  if (root !== null) render(h(AppShell, null), root);
});

// Test builds name their probes without loading them: each becomes a chunk of its own, which
// the end-to-end tests load by its fixed name into this page.
if (import.meta.env.VELMORA_TEST_BUILD)
  Object.assign(globalThis, {
    velmoraProbes: () =>
      Promise.all([
        import('../audio/testing/webkit-probe'),
        import('./testing/app-probe'),
        import('../views/testing/views-probe'),
      ]),
  });
