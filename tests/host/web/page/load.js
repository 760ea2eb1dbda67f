// Loads the page's scripts (src/host/web/page) as the page does, in one
// global scope, here without a browser: their DOM parts stay idle, the
// rules they export are there to test.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const folder = path.join(__dirname, '..', '..', '..', '..', 'src', 'host', 'web', 'page');

// TalukoPage after running `names` (e.g. 'loading.js') in a fresh scope.
function loadPage(...names) {
  const scope = vm.createContext({ URL: URL, URLSearchParams: URLSearchParams });
  for (const name of names) {
    vm.runInContext(fs.readFileSync(path.join(folder, name), 'utf8'), scope, { filename: name });
  }
  return scope.TalukoPage;
}

module.exports = { loadPage };
