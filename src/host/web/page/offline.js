// The service worker (sw.js), which keeps the page's files for visits to
// come and offline: registered once the page has loaded, served over HTTP,
// and not for the page with everything inside (taluko.html) nor a traced run
// (?trace), whose timing it would change.
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // Whether the page at `where` = {protocol, pathname, tracing, supported}
  // registers the worker.
  function registers(where) {
    return !!where.supported && /^https?:$/.test(where.protocol) && !where.tracing &&
      !/taluko\.html$/.test(where.pathname);
  }

  function setUp(tracing) {
    const where = {
      protocol: window.location.protocol, pathname: window.location.pathname, tracing: tracing,
      supported: 'serviceWorker' in navigator,
    };
    if (!registers(where)) return;
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    });
  }

  page.offline = { registers: registers, setUp: setUp };
})(TalukoPage);
