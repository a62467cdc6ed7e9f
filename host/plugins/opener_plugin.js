// Links that would open a new browsing context go to the system's default program.
(() => {
  'use strict';
  const host = window.velmoraHost;
  if (!host) return;
  const handedOver = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof Element && node.tagName === 'A');
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!handedOver.has(url.protocol)) return;
    event.preventDefault();
    host.invoke('plugin:opener|open_url', { url: anchor.href });
  });
})();
