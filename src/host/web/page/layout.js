// Layout: the picture on the page. #screen is its box (the focus, the
// pointer, the taps); under it, in #strips, the picture: the display as it is
// where a whole multiple fills the room (the style scales it up
// nearest-neighbour), and elsewhere at its size in device pixels, averaged
// by the host from the display (sharp), shown 1:1. The host puts only the
// rectangle that changed, and only the strips it reaches take it: the
// browser copies the whole of a canvas drawn into at every frame. #picture
// holds the display as it is, one canvas pixel a screen pixel (snapshots and
// tests read it, through layout.picture()), and takes it from the host only
// when read. Where the picture goes is the host's viewport arithmetic
// (talukoLayout, told the room by talukoOutput); the page's style folds the
// rest around the stage (shell.html).
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // #screen's style for a placement [x, y, width, height, prescale,
  // smooth] in device pixels at `ratio` device pixels a CSS pixel.
  function canvasFor(placed, ratio) {
    return { width: placed[2] / ratio + 'px', height: placed[3] / ratio + 'px' };
  }

  // ---- On the page -----------------------------------------------------------
  let canvas = null;
  let view = null;
  let picture = null;
  let pictureContext = null;
  let framesShown = 0;
  // The picture as the host keeps it in its memory (RGBA, row by row, at
  // #screen's size): the canvas takes the rectangle given it, the rest is
  // as it shows it.
  let shown = null;
  // Whether #picture lags the frame shown.
  let pictureStale = false;
  // The room the host was told last, in device pixels.
  let told = { width: 0, height: 0 };
  // #screen's size in CSS pixels, and the device pixels a CSS pixel.
  let box = { width: 0, height: 0, ratio: 1 };

  // The strips: canvases of kStripRows rows of the host's picture each, top
  // to bottom. Where a strip's edge would fall between device pixels (or
  // between the layout's own sixty-fourths of a CSS pixel), one strip.
  const kStripRows = 32;
  let strips = [];
  let stripsFor = '';

  function stripHeights(height, cssHeight, ratio) {
    const css = kStripRows * cssHeight / height;
    const exact = Number.isInteger(ratio) && Number.isInteger(css * ratio) && Number.isInteger(css * 64);
    return exact ? kStripRows : height;
  }

  // The strips for the host's picture as it is now, made again (and drawn
  // whole) when its size or #screen's changed.
  function fitStrips() {
    if (!shown) return;
    const key = [shown.width, shown.height, box.width, box.height, box.ratio].join(' ');
    if (key === stripsFor) return;
    stripsFor = key;
    const holder = document.getElementById('strips');
    const rows = stripHeights(shown.height, box.height, box.ratio);
    const made = [];
    for (let top = 0; top < shown.height; top += rows) {
      const c = document.createElement('canvas');
      c.width = shown.width;
      c.height = Math.min(rows, shown.height - top);
      c.style.width = box.width + 'px';
      c.style.height = c.height * box.height / shown.height + 'px';
      const strip = { canvas: c, context: c.getContext('2d', { alpha: false }), top: top, rows: c.height };
      // A context the browser lost and gave back is blank: its rows again.
      c.addEventListener('contextrestored', function () { putStrip(strip, shownImage(), 0, top, shown.width, strip.rows); });
      made.push(strip);
    }
    holder.replaceChildren.apply(holder, made.map(function (strip) { return strip.canvas; }));
    strips = made;
    putStrips(0, 0, shown.width, shown.height);
  }

  function putStrip(strip, image, x, y, columns, rows) {
    const first = Math.max(y, strip.top);
    const end = Math.min(y + rows, strip.top + strip.rows);
    if (first < end) strip.context.putImageData(image, 0, -strip.top, x, first, columns, end - first);
  }

  // The rectangle x, y, columns, rows of the host's picture onto the strips it reaches.
  function putStrips(x, y, columns, rows) {
    if (columns <= 0 || rows <= 0) return;
    const image = shownImage();
    for (const strip of strips) putStrip(strip, image, x, y, columns, rows);
  }

  // The stage's room for the picture in CSS pixels: inside its padding,
  // which keeps the focus ring's room.
  function stageRoom() {
    const stage = document.getElementById('stage');
    const style = getComputedStyle(stage);
    return {
      width: Math.max(0, stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)),
      height: Math.max(0, stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)),
    };
  }

  function place() {
    if (!canvas || !runtimeInitialized) return;
    const ratio = window.devicePixelRatio || 1;
    const room = stageRoom();
    const width = Math.floor(room.width * ratio);
    const height = Math.floor(Math.max(1, room.height) * ratio);
    if (width !== told.width || height !== told.height) {
      told = { width: width, height: height };
      Module._talukoOutput(width, height);
    }
    const at = Module._talukoLayout(width, height, picture.width, picture.height);
    const placed = Array.from(new Int32Array(HEAPU8.buffer, at, 6));
    const style = canvasFor(placed, ratio);
    canvas.style.width = style.width;
    canvas.style.height = style.height;
    view.style.width = style.width;
    view.style.height = style.height;
    box = { width: placed[2] / ratio, height: placed[3] / ratio, ratio: ratio };
    fitStrips();
    if (!canvas.classList.contains('placed')) {
      // Shown now: the picture takes the focus, unless the visitor gave it
      // elsewhere or the page is embedded (the page around keeps its own).
      canvas.classList.add('placed');
      const unfocused = !document.activeElement || document.activeElement === document.body;
      if (unfocused && !page.embed.on) canvas.focus({ preventScroll: true });
    }
  }

  // #picture as the frame shown, brought up to date.
  function pictureShown() {
    if (pictureStale) {
      pictureStale = false;
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, Module._talukoPicture(), picture.width * picture.height * 4);
      pictureContext.putImageData(new ImageData(bytes, picture.width, picture.height), 0, 0);
    }
    return picture;
  }

  // The host's picture as an image over the program's memory, made again
  // only when it moved.
  let image = null;
  let imageOf = null;
  function shownImage() {
    if (!image || imageOf.pixels !== shown.pixels || imageOf.width !== shown.width ||
        imageOf.height !== shown.height || image.data.buffer !== HEAPU8.buffer) {
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, shown.pixels, shown.width * shown.height * 4);
      image = new ImageData(bytes, shown.width, shown.height);
      imageOf = shown;
    }
    return image;
  }

  // The host's frame: `pixels` (width x height, #screen's backing) changed
  // in the rectangle x, y, columns, rows; the display is frameWidth x
  // frameHeight.
  function present(pixels, width, height, x, y, columns, rows, frameWidth, frameHeight, pointerShown) {
    if (!canvas) return;
    if (picture.width !== frameWidth || picture.height !== frameHeight) {
      picture.width = frameWidth;
      picture.height = frameHeight;
      place();
    }
    pictureStale = true;
    const fresh = !shown || shown.width !== width || shown.height !== height;
    shown = { pixels: pixels, width: width, height: height };
    if (fresh) {
      fitStrips();
    } else {
      putStrips(x, y, columns, rows);
    }
    const cursor = pointerShown ? 'default' : 'none';
    if (canvas.style.cursor !== cursor) canvas.style.cursor = cursor;
    if (framesShown++ === 0) {
      performance.mark('taluko-first-frame');
      page.loading.done();
    }
    window.taluko.framesShown = framesShown;
  }

  function setUp() {
    canvas = document.getElementById('screen');
    view = document.getElementById('view');
    picture = document.getElementById('picture');
    pictureContext = picture.getContext('2d', { alpha: false });
    // A context the browser lost and gave back is blank: the whole frame again.
    picture.addEventListener('contextrestored', function () {
      pictureStale = true;
    });
    pictureContext.fillStyle = '#000';
    pictureContext.fillRect(0, 0, picture.width, picture.height);
    place();
    window.addEventListener('resize', place);
    if (window.ResizeObserver) new ResizeObserver(place).observe(document.getElementById('stage'));
    document.addEventListener('fullscreenchange', place);
  }

  // Full screen holds #app, all of the page but its header, so that what the
  // stage needs (the guidance, the on-screen keys, the bar) goes with it.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      const app = document.getElementById('app');
      if (app && app.requestFullscreen) app.requestFullscreen().catch(function () {});
    }
  }

  page.layout = {
    canvasFor: canvasFor,
    setUp: setUp,
    place: place,
    present: present,
    toggleFullscreen: toggleFullscreen,
    canvas: function () { return canvas; },
    stripHeights: stripHeights,
    // The host's picture as the strips should show it (for the tests).
    shown: function () { return shown && shownImage(); },
    picture: pictureShown,
  };
})(TalukoPage);
