// The page's alert and confirm go to the host's message dialog.
(() => {
  'use strict';
  const host = window.velmoraHost;
  if (!host) return;
  window.alert = (message) => host.invoke('plugin:dialog|message', { message: String(message) });
  window.confirm = (message) =>
    host
      .invoke('plugin:dialog|message', { message: String(message), buttons: 'OkCancel' })
      .then((answer) => answer === 'Ok');
})();
