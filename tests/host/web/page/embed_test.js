// The embedded form: when a page is embedded, the address of a view's
// embedded form, and the snippet the bar's Embed copies.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const page = loadPage('files.js', 'embed.js');
const embed = page.embed;

test('?embed, with or without a value, asks for the embedded form', () => {
  const cases = [['?embed', true], ['?surface=bell.dat&embed&angle=45', true], ['?embed=1', true], ['', false],
    ['?embedded', false], ['?surface=embed', false]];
  for (const [search, on] of cases) assert.strictEqual(embed.embedded(search), on, search);
});

test('the embedded form of a view is its link with embed first', () => {
  const base = 'http://host/demo/index.html?embed&angle=3#top';
  const cases = [
    [{ surface: 'bell.dat', own: false, angle: 45, turning: false },
      'http://host/demo/index.html?embed&surface=bell.dat&angle=45'],
    [{ surface: 'bell.dat', own: false, angle: 40, turning: true },
      'http://host/demo/index.html?embed&surface=bell.dat&angle=40&turntable'],
    [{ surface: 'mine.dat', own: true, angle: 0, turning: false }, 'http://host/demo/index.html?embed'],
  ];
  for (const [view, address] of cases) {
    const address_ = embed.embedAddress(page.files.linkAddress(base, view));
    assert.strictEqual(address_, address);
    assert.ok(embed.embedded(new URL(address_).search));
  }
});

test('the snippet is an iframe of the address, its attribute escaped', () => {
  const snippet = embed.embedSnippet('http://host/i.html?embed&surface=a"b<c>.dat&angle=40');
  assert.strictEqual(snippet, '<iframe src="http://host/i.html?embed&amp;surface=a&quot;b&lt;c&gt;.dat&amp;angle=40" ' +
    'width="640" height="480" title="Taluko, a VGA demo" style="border: 0; max-width: 100%" allow="fullscreen"></iframe>');
  assert.match(embed.embedSays({ own: false, angle: 40 }, 'S', true), /^Embed copied: S$/);
  assert.match(embed.embedSays({ own: true, angle: 0 }, 'S', false), /^A file of your own.*No view yet.*embed the view: S$/);
});
