// The page's input: where a key press goes, which on-screen keys show, and
// where the Keys help opens.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const input = loadPage('input.js').input;

test('a key press goes to the demo, the page, Run again, full screen, the clip or the help', () => {
  const press = (key, more) => input.keyGoesTo({ key: key, onPicture: true, ended: false, helpOpen: false, ...more });
  const cases = [
    [press('a'), 'demo'],
    [press('Enter'), 'demo'],
    [press('Escape'), 'demo'],
    [press('Escape', { helpOpen: true }), 'close-help'],
    [press('Escape', { helpOpen: true, onPicture: false }), 'close-help'],
    [press('Enter', { alt: true }), 'fullscreen'],
    [press('Tab'), 'page'],
    [press('a', { onPicture: false }), 'page'],
    [press(' ', { onPicture: false }), 'page'],
    [press('F9', { onPicture: false }), 'demo'],
    [press('Enter', { ended: true }), 'again'],
    [press(' ', { ended: true }), 'again'],
    [press(' ', { ended: true, ctrl: true }), 'demo'],
    [press('Enter', { ended: true, onPicture: false }), 'page'],
    [press('F12', { shift: true }), 'clip'],
    [press('F12', { shift: true, onPicture: false }), 'clip'],
    [press('F12', { shift: true, ended: true }), 'clip'],
    [press('F12', { shift: true, ctrl: true }), 'demo'],
    [press('F12'), 'demo'],
  ];
  cases.forEach(([goes, expected], i) => assert.strictEqual(goes, expected, `case ${i}`));
});

test('the digits show at the prompt, the turntable\'s keys while it turns, nothing else', () => {
  const t = (state, wait, running) => ({ state: state, wait: wait, turntable: { running: running } });
  assert.strictEqual(input.keysShown(t('waiting', 'prompt', false), false), 'digits');
  assert.strictEqual(input.keysShown(t('waiting', 'prompt', false), true), '');
  assert.strictEqual(input.keysShown(t('waiting', 'view', true), false), 'turn');
  assert.strictEqual(input.keysShown(t('running', '', true), false), 'turn');
  for (const wait of ['any-key', 'view', 'error-key', 'ended']) {
    assert.strictEqual(input.keysShown(t('waiting', wait, false), false), '', wait);
  }
});

test('the Keys help opens within the window at every width, on the side with more room', () => {
  for (const width of [320, 360, 390, 500, 1400]) {
    for (const left of [4, width / 2 - 30, width - 64]) {
      const summary = { left: left, right: left + 60, top: 700, bottom: 734 };
      const at = input.helpPlace(summary, width, 800, 390);
      assert.ok(at.left >= 8 && at.left + at.width <= width - 8 + 0.5, `${width} ${left}: ${JSON.stringify(at)}`);
      assert.strictEqual(at.width, Math.min(390, width - 16));
      assert.strictEqual(at.bottom, 800 - 700 + 8);
      assert.strictEqual(at.maxHeight, 700 - 16);
    }
  }
  const below = input.helpPlace({ left: 10, right: 70, top: 40, bottom: 74 }, 844, 390, 390);
  assert.strictEqual(below.top, 82);
  assert.strictEqual(below.maxHeight, 390 - 74 - 16);
});
