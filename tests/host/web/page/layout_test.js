// The page's layout: the canvas for the host's placement of the picture.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const layout = loadPage('layout.js').layout;

test('the picture\'s box is the placement in CSS pixels', () => {
  const cases = [
    // [x, y, width, height, prescale, smooth], device pixels a CSS pixel
    [[0, 0, 1280, 960, 2, 0], 2, { width: '640px', height: '480px' }],
    [[10, 0, 1000, 750, 2, 1], 1, { width: '1000px', height: '750px' }],
    [[0, 0, 1170, 877, 2, 1], 3, { width: '390px', height: `${877 / 3}px` }],
  ];
  for (const [placed, ratio, canvas] of cases) assert.deepStrictEqual({ ...layout.canvasFor(placed, ratio) }, canvas);
});

test('the picture is cut into strips only where their edges fall on whole device pixels', () => {
  const cases = [
    // [rows of the host's picture, its CSS height, device pixels a CSS pixel, rows a strip]
    [808, 808, 1, 32],
    [808, 404, 2, 32],
    [480, 240, 2, 32],
    [480, 960, 1, 32],
    [480, 320, 3, 480],
    [1000, 1000 / 2.625, 2.625, 1000],
  ];
  for (const [height, css, ratio, rows] of cases) assert.strictEqual(layout.stripHeights(height, css, ratio), rows);
});
