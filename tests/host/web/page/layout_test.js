// The page's layout: the canvas for the host's placement of the picture.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const layout = loadPage('layout.js').layout;

test('a whole multiple is the style\'s own scaling; elsewhere the backing is N times the picture, smoothed', () => {
  const cases = [
    // [x, y, width, height, prescale, smooth], device pixels a CSS pixel
    [[0, 0, 1280, 960, 2, 0], 2, { width: '640px', height: '480px', rendering: 'pixelated', prescale: 1 }],
    [[10, 0, 1000, 750, 2, 1], 1, { width: '1000px', height: '750px', rendering: 'auto', prescale: 2 }],
    [[0, 0, 1170, 877, 2, 1], 3, { width: '390px', height: `${877 / 3}px`, rendering: 'auto', prescale: 2 }],
  ];
  for (const [placed, ratio, canvas] of cases) assert.deepStrictEqual({ ...layout.canvasFor(placed, ratio) }, canvas);
});
