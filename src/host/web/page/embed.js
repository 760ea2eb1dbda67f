// The embedded form (?embed, with a link's surface, angle and turntable):
// the picture alone, filling the frame it is put in, and a small corner
// control that opens the full page at the view shown. Its style is the
// page's (shell.html, under html.embed, set before the first paint). It
// takes no focus on load, so the page around it keeps its own; a tap or a
// click on the picture gives it the focus and the keys. The bar's Embed
// copies an <iframe> of the view shown.
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // The size an embedded view is given in the snippet: the display's own.
  const kWidth = 640;
  const kHeight = 480;

  // Whether the address's query `search` asks for the embedded form.
  function embedded(search) {
    return new URLSearchParams(search).has('embed');
  }

  // The embedded form of a link's address: "embed" first in its query.
  function embedAddress(link) {
    const at = link.indexOf('?');
    return at < 0 ? link + '?embed' : link.slice(0, at) + '?embed&' + link.slice(at + 1);
  }

  // `text` inside an HTML attribute in double quotes.
  function attribute(text) {
    return String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  // The snippet that embeds `address` in another page.
  function embedSnippet(address) {
    return '<iframe src="' + attribute(address) + '" width="' + kWidth + '" height="' + kHeight +
      '" title="Taluko, a VGA demo" style="border: 0; max-width: 100%" allow="fullscreen"></iframe>';
  }

  function embedSays(view, snippet, copied) {
    return (view.own ? 'A file of your own cannot be embedded; this one gives the angle. ' : '') +
      (view.angle === 0 ? 'No view yet: it opens at the start. ' : '') +
      (copied ? 'Embed copied: ' : 'Copy this to embed the view: ') + snippet;
  }

  // ---- On the page -----------------------------------------------------------
  function element(id) {
    return document.getElementById(id);
  }

  function copyEmbed() {
    const view = page.files.view();
    const snippet = embedSnippet(embedAddress(page.files.linkAddress(window.location.href, view)));
    const tell = function (copied) { page.guidance.setNotice(embedSays(view, snippet, copied)); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(snippet).then(function () { tell(true); }, function () { tell(false); });
    } else {
      tell(false);
    }
  }

  // The corner control opens the full page at the view shown.
  function aim() {
    const full = element('full-page');
    if (!full || !page.embed.on) return;
    const address = page.files.linkAddress(window.location.href, page.files.view());
    if (full.href !== address) full.href = address;
  }

  function setUp() {
    element('embed').addEventListener('click', copyEmbed);
    const full = element('full-page');
    if (!page.embed.on) {
      full.remove();
      return;
    }
    aim();
    full.addEventListener('pointerdown', aim);
    full.addEventListener('focus', aim);
  }

  page.embed = {
    embedded: embedded,
    embedAddress: embedAddress,
    embedSnippet: embedSnippet,
    embedSays: embedSays,
    setUp: setUp,
    aim: aim,
    // Read once: the page stays in its form.
    on: typeof window === 'object' && embedded(window.location.search),
  };
})(TalukoPage);
