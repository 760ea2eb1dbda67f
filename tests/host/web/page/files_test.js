// The page's files: the list of bundled surfaces, a link's address, and
// what the page says of a file or a link it cannot take.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const files = loadPage('files.js').files;

test('the bundled surfaces list 3D.DAT first, then by name', () => {
  assert.deepStrictEqual([...files.sortSurfaces(['shell.dat', '.', '3D.DAT', 'bell.dat', '..', 'Zed.dat'])],
    ['3D.DAT', 'Zed.dat', 'bell.dat', 'shell.dat']);
});

test('a link gives the surface, the angle and the turntable of the view shown', () => {
  const base = 'http://host/demo/index.html?surface=x&angle=3#top';
  const cases = [
    [{ surface: 'bell.dat', own: false, angle: 40, turning: false }, 'http://host/demo/index.html?surface=bell.dat&angle=40'],
    [{ surface: 'bell.dat', own: false, angle: -5, turning: true },
      'http://host/demo/index.html?surface=bell.dat&angle=-5&turntable'],
    [{ surface: 'mine.dat', own: true, angle: 40, turning: false }, 'http://host/demo/index.html?angle=40'],
    [{ surface: '3D.DAT', own: false, angle: 0, turning: false }, 'http://host/demo/index.html?surface=3D.DAT'],
    [{ surface: 'a b&c.dat', own: false, angle: 10, turning: false },
      'http://host/demo/index.html?surface=a+b%26c.dat&angle=10'],
  ];
  for (const [view, address] of cases) assert.strictEqual(files.linkAddress(base, view), address);
  assert.match(files.linkSays({ own: true, angle: 0 }, 'A', false), /^A file of your own.*No view yet.*Copy this link: A$/);
  assert.strictEqual(files.linkSays({ own: false, angle: 40 }, 'A', true), 'Link copied: A');
});

test('a refused file and a link\'s bad parts are named, as plain text', () => {
  assert.strictEqual(files.refusal('notes.txt', 'is not text', 'bell.dat'),
    'notes.txt is not text: it is not a surface, and bell.dat stays in use.');
  assert.strictEqual(files.linkFaults(null, false, null, ''), '');
  assert.strictEqual(files.linkFaults('bell.dat', true, '40', ''), '');
  assert.strictEqual(files.linkFaults('<b>x', false, null, ''), 'The link names no bundled surface "<b>x"; 3D.DAT is shown.');
  assert.strictEqual(files.linkFaults(null, false, '1e9', 'is no whole number of degrees'),
    'The link\'s angle "1e9" is no whole number of degrees: the demo starts at its beginning.');
  assert.match(files.linkFaults('x', false, 'abc', 'is no whole number of degrees'), /surface "x".* angle "abc"/);
});
