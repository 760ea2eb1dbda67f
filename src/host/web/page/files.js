// Files: the surface the next view reads (a bundled one from the list, or
// the visitor's own, chosen or dropped, refused by name when it can be no
// surface), the link to a view and what a link asks for, and the snapshot.
// The rules are the C++ side's (page_api.h): the size a surface may have,
// the link's angles, the snapshot's name.
// Nothing here throws into the program: a surface file that cannot be read
// leaves the surface in use as it was and says so on the page.
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  const kFolder = '/taluko';
  const kBundled = '/bundled';

  // The bundled surfaces in the list's order: 3D.DAT first, then by name.
  function sortSurfaces(names) {
    return names.filter(function (n) { return n !== '.' && n !== '..'; }).sort(function (a, b) {
      if (a === '3D.DAT') return -1;
      if (b === '3D.DAT') return 1;
      return a < b ? -1 : a > b ? 1 : 0;
    });
  }

  // The address of a link to the view shown: `href` without its query, then
  // the bundled `surface` (none for the visitor's own), the `angle` (none
  // before a view) and the turntable while it turns.
  function linkAddress(href, view) {
    const url = new URL(href);
    url.search = '';
    url.hash = '';
    if (!view.own) url.searchParams.set('surface', view.surface);
    if (view.angle !== 0) url.searchParams.set('angle', String(view.angle));
    if (view.turning) url.searchParams.set('turntable', '');
    return url.toString().replace(/turntable=$/, 'turntable');
  }

  function linkSays(view, address, copied) {
    return (view.own ? 'A file of your own cannot be in a link; this one gives the angle. ' : '') +
      (view.angle === 0 ? 'No view yet: the link opens at the start. ' : '') +
      (copied ? 'Link copied: ' : 'Copy this link: ') + address;
  }

  function refusal(name, fault, inUse) {
    return name + ' ' + fault + ': it is not a surface, and ' + inUse + ' stays in use.';
  }

  // What a link asked for that the page cannot give: its surface when no
  // bundled one has that name, its angle with the C++ side's reason.
  function linkFaults(surface, knownSurface, angle, angleFault) {
    const said = [];
    if (surface !== null && !knownSurface) {
      said.push('The link names no bundled surface ' + JSON.stringify(surface) + '; 3D.DAT is shown.');
    }
    if (angle !== null && angleFault) {
      said.push('The link\'s angle ' + JSON.stringify(angle) + ' ' + angleFault + ': the demo starts at its beginning.');
    }
    return said.join(' ');
  }

  // ---- On the page -----------------------------------------------------------
  const search = new URLSearchParams(typeof window === 'object' ? window.location.search : '');
  // The visitor's own surfaces by their list value ("own:N"): name and bytes.
  const ownFiles = new Map();
  let ownCount = 0;
  let noticeAtView = false;
  let snapshots = 0;

  function element(id) {
    return document.getElementById(id);
  }

  function say(text) {
    page.guidance.setNotice(text);
  }

  // The surface the next view reads: 3D.DAT in the program's folder, written
  // whole and then renamed into place.
  function useSurface(bytes) {
    FS.writeFile(kFolder + '/3D.DAT.new', bytes);
    FS.rename(kFolder + '/3D.DAT.new', kFolder + '/3D.DAT');
  }

  function chosen() {
    const select = element('surface');
    return select && select.options[select.selectedIndex];
  }

  function surfaceName() {
    const option = chosen();
    return option ? (option.dataset.name || option.value) : '3D.DAT';
  }

  // After a surface was chosen: a view shown now keeps the one it drew.
  function surfaceTaken(name) {
    const t = window.taluko;
    if (t.state === 'waiting' && t.wait === 'view') {
      say(name + ' shows from the next view on.');
      noticeAtView = true;
    } else {
      say(name + ' is the surface of the next view.');
    }
  }

  // A notice about the next view goes once the view it spoke of has.
  function waitChanged() {
    const t = window.taluko;
    if (noticeAtView && t.state === 'waiting' && t.wait !== 'view') {
      noticeAtView = false;
      say('');
    }
  }

  // Why `bytes` could not be a surface ("" when they could), by the
  // viewer's own reading of its numbers.
  function surfaceFault(bytes) {
    const room = Module._talukoRoom(bytes.length);
    HEAPU8.set(bytes, room);
    return UTF8ToString(Module._talukoSurfaceFault(room, bytes.length));
  }

  function useFile(file) {
    if (!file) return;
    if (!runtimeInitialized) {
      say('Wait until the demo has loaded, then give ' + file.name + ' again.');
      return;
    }
    const tooLarge = UTF8ToString(Module._talukoSizeFault(file.size));
    if (tooLarge) {
      say(refusal(file.name, tooLarge, surfaceName()));
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      const bytes = new Uint8Array(buffer);
      const fault = surfaceFault(bytes);
      if (fault) {
        say(refusal(file.name, fault, surfaceName()));
        return;
      }
      useSurface(bytes);
      const select = element('surface');
      const group = element('own-surfaces') || (function () {
        const g = document.createElement('optgroup');
        g.id = 'own-surfaces';
        g.label = 'Your files';
        select.appendChild(g);
        return g;
      })();
      const value = 'own:' + ++ownCount;
      ownFiles.set(value, { name: file.name, bytes: bytes });
      const option = document.createElement('option');
      option.value = value;
      option.dataset.name = file.name;
      option.dataset.own = '1';
      option.textContent = file.name + ' (yours)';
      group.appendChild(option);
      select.value = value;
      surfaceTaken(file.name);
    }, function (error) {
      say('Cannot read ' + file.name + ': ' + error.message + '; ' + surfaceName() + ' stays in use.');
    });
  }

  function fillSurfaces() {
    const select = element('surface');
    const group = document.createElement('optgroup');
    group.label = 'Bundled';
    for (const name of sortSurfaces(FS.readdir(kBundled))) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      group.appendChild(option);
    }
    select.appendChild(group);
    select.value = '3D.DAT';
  }

  // `text` in the program's memory, ended by a 0 byte, for `call`.
  function withText(text, call) {
    const bytes = new TextEncoder().encode(text);
    const room = Module._talukoRoom(bytes.length);
    HEAPU8.set(bytes, room);
    HEAPU8[room + bytes.length] = 0;
    return call(room);
  }

  // The link's angle (?angle=A), as the C++ side reads it: null for none.
  function linkAngle() {
    const text = search.get('angle');
    if (text === null) return null;
    const angle = withText(text, Module._talukoLinkAngle);
    return angle === 0 ? null : angle;
  }

  // What the link asks for (?surface=NAME&angle=A[&turntable]): the
  // surface goes in place now, the host types the keys up to the view;
  // what it cannot give, it says.
  function takeLink() {
    const name = search.get('surface');
    const angle = search.get('angle');
    const select = element('surface');
    const known = name !== null && name !== '' &&
      Array.prototype.some.call(select.options, function (o) { return o.value === name; });
    const angleFault = angle === null ? '' :
      withText(angle, function (text) { return UTF8ToString(Module._talukoLinkAngleFault(text)); });
    const faults = linkFaults(name, known, angle, angleFault);
    if (faults) say(faults);
    if (known) {
      select.value = name;
      useSurface(FS.readFile(kBundled + '/' + name));
    }
  }

  // The view shown, as a link gives it.
  function view() {
    const option = chosen();
    return {
      surface: surfaceName(),
      own: !!(option && option.dataset.own),
      angle: runtimeInitialized ? Module._talukoAngle() : 0,
      turning: window.taluko.turntable.running,
    };
  }

  function copyLink() {
    const view = page.files.view();
    const address = linkAddress(window.location.href, view);
    const tell = function (copied) { say(linkSays(view, address, copied)); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(address).then(function () { tell(true); }, function () { tell(false); });
    } else {
      tell(false);
    }
  }

  function saveSnapshot() {
    const picture = page.layout.picture();
    if (!picture || !runtimeInitialized) return;
    const name = UTF8ToString(Module._talukoSnapshotName(++snapshots));
    picture.toBlob(function (blob) {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    }, 'image/png');
  }

  function setUp() {
    element('snapshot').addEventListener('click', saveSnapshot);
    element('link').addEventListener('click', copyLink);
    const select = element('surface');
    select.addEventListener('change', function () {
      const own = ownFiles.get(select.value);
      if (own) useSurface(own.bytes);
      else if (select.value) useSurface(FS.readFile(kBundled + '/' + select.value));
      surfaceTaken(surfaceName());
      page.input.backToPicture();
    });
    const input = element('surface-file');
    input.addEventListener('change', function () {
      useFile(input.files[0]);
      input.value = '';
      page.input.backToPicture();
    });
    // A file dragged over the page: where it goes.
    const drop = element('drop');
    let dragDepth = 0;
    const carriesFiles = function (event) {
      return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
    };
    document.addEventListener('dragenter', function (event) {
      if (!carriesFiles(event)) return;
      dragDepth++;
      drop.hidden = false;
    });
    document.addEventListener('dragleave', function () {
      if (dragDepth > 0 && --dragDepth === 0) drop.hidden = true;
    });
    document.addEventListener('dragover', function (event) { event.preventDefault(); });
    document.addEventListener('drop', function (event) {
      event.preventDefault();
      dragDepth = 0;
      drop.hidden = true;
      if (event.dataTransfer && event.dataTransfer.files.length > 0) useFile(event.dataTransfer.files[0]);
    });
  }

  page.files = {
    sortSurfaces: sortSurfaces,
    linkAddress: linkAddress,
    linkSays: linkSays,
    refusal: refusal,
    linkFaults: linkFaults,
    setUp: setUp,
    fillSurfaces: fillSurfaces,
    takeLink: takeLink,
    linkAngle: linkAngle,
    linkTurntable: function () { return search.has('turntable'); },
    surfaceName: surfaceName,
    view: view,
    waitChanged: waitChanged,
    clearNotices: function () { noticeAtView = false; say(''); },
  };
})(TalukoPage);
