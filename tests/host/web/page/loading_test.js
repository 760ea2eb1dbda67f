// The page's loading: the bar over every file's bytes, a failed file named.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const loading = loadPage('loading.js').loading;

test('the build\'s list of files reads as names and sizes, pairs that are none left out', () => {
  assert.deepStrictEqual(JSON.parse(JSON.stringify(loading.parseFiles('index.js 130948 index.wasm 363471\n index.data 98458'))),
    [{ name: 'index.js', size: 130948 }, { name: 'index.wasm', size: 363471 }, { name: 'index.data', size: 98458 }]);
  for (const text of ['', undefined, 'index.js', 'index.js x', 'index.js -4 ', 'index.js 1.5']) {
    assert.strictEqual(loading.parseFiles(text).length, 0, String(text));
  }
});

test('the bar counts every file\'s bytes, none past its size', () => {
  const files = loading.parseFiles('a.js 100 a.wasm 300 a.data 600');
  const cases = [
    [{}, 0],
    [{ 'a.js': 100 }, 100],
    [{ 'a.js': 100, 'a.wasm': 150 }, 250],
    [{ 'a.js': 100, 'a.wasm': 300, 'a.data': 600 }, 1000],
    [{ 'a.js': 100, 'a.wasm': 9000, 'a.data': -5, other: 70 }, 400],
  ];
  for (const [loaded, done] of cases) {
    assert.deepStrictEqual({ ...loading.progressOf(files, loaded) }, { done: done, total: 1000 }, JSON.stringify(loaded));
  }
});

test('a failure names the file that did not load, as each loader says it', () => {
  const names = ['index.js', 'index.wasm', 'index.data'];
  const cases = [
    ['Uncaught Error: NetworkError for: index.data', 'index.data did not load'],
    ['Uncaught Error: Not Found : http://127.0.0.1:8000/demo/index.data', 'index.data did not load'],
    ['index.wasm did not load (404 Not Found)', 'index.wasm did not load'],
    ['Failed to fetch http://host/index.wasm?v=2', 'index.wasm did not load'],
    ['Uncaught RangeError: out of memory', 'out of memory'],
    ['my-index.data went missing', 'my-index.data went missing'],
    ['', 'a file did not load'],
    [undefined, 'a file did not load'],
  ];
  for (const [message, cause] of cases) assert.strictEqual(loading.causeOf(message, names), cause, String(message));
  assert.strictEqual(loading.baseName('http://host/a/index.js?x#y'), 'index.js');
});

test('the way out fits how the page was opened', () => {
  assert.match(loading.wayOut('file:'), /taluko\.html.*scripts\/web/);
  assert.match(loading.wayOut('https:'), /^Reload the page/);
});
