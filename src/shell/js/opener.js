// Links meant for a new window, or clicked with Ctrl or Shift, open in the user's own browser or
// mail program; the application window itself never leaves the app.
(() => {
  'use strict';
  const outside = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey || event.metaKey;
    const url = new URL(link.href, document.baseURI);
    if (!newWindow || !outside.has(url.protocol)) return;
    event.preventDefault();
    window.__QAV__?.invoke('plugin:opener|open_url', { url: url.href }).catch((error) => {
      console.warn('could not open the link:', error);
    });
  }, true);
})();
