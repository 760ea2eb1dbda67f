// The page's clip: the control's words, what the page says of a clip
// saved, and whether the share sheet can take it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const clip = loadPage('clip.js').clip;

test('Record starts a clip; while it records the control is Stop with the whole seconds', () => {
  const cases = [
    [{ recording: false, seconds: 12.5 }, 'Record'],
    [{ recording: true, seconds: 0 }, 'Stop 0 s'],
    [{ recording: true, seconds: 3.99 }, 'Stop 3 s'],
    [{ recording: true, seconds: 60 }, 'Stop 60 s'],
  ];
  for (const [state, label] of cases) assert.strictEqual(clip.recordLabel(state), label);
});

test('a saved clip is told by name, frames and size, and a clip that stopped by itself says why', () => {
  assert.strictEqual(clip.clipSays('taluko-0001.gif', 1, 300, ''), 'Clip saved: taluko-0001.gif (1 frame, 1 KB).');
  assert.strictEqual(clip.clipSays('taluko-0002.gif', 180, 250 * 1024, ''),
    'Clip saved: taluko-0002.gif (180 frames, 250 KB).');
  assert.strictEqual(clip.clipSays('taluko-0003.gif', 3000, 5.5 * 1024 * 1024, '60 s'),
    'The clip stopped by itself at 60 s. Clip saved: taluko-0003.gif (3000 frames, 5.5 MB).');
});

test('Share is offered only where the browser says it can share the file', () => {
  const file = { name: 'taluko-0001.gif' };
  const cases = [
    [undefined, false],
    [{}, false],
    [{ canShare: () => true }, false],  // no share() to call
    [{ canShare: () => false, share: () => {} }, false],
    [{ canShare: () => { throw new Error('no'); }, share: () => {} }, false],
    [{ canShare: (data) => data.files[0] === file, share: () => {} }, true],
  ];
  cases.forEach(([browser, can], i) => assert.strictEqual(clip.canShare(browser, file), can, `case ${i}`));
});
