// The page's service worker: registered only where it can and should work.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const offline = loadPage('offline.js').offline;

test('the worker is registered over HTTP for index.html, untraced, where the browser has workers', () => {
  const at = (more) => offline.registers({ protocol: 'https:', pathname: '/demo/', tracing: false, supported: true, ...more });
  assert.strictEqual(at({}), true);
  assert.strictEqual(at({ protocol: 'http:', pathname: '/demo/index.html' }), true);
  assert.strictEqual(at({ protocol: 'file:' }), false);
  assert.strictEqual(at({ pathname: '/demo/taluko.html' }), false);
  assert.strictEqual(at({ tracing: true }), false);
  assert.strictEqual(at({ supported: false }), false);
});
