// Layout: the picture on the page. #picture holds the display as it is, one
// canvas pixel a screen pixel (snapshots and tests read it, through
// layout.picture()); #screen, the one shown, holds it as it is where a whole
// multiple fills the room (its style scales it up nearest-neighbour) or
// where it is smoothed from its own size, and elsewhere nearest-neighbour at
// the next whole multiple N up, which its style smooths down to where the
// picture goes (sharp-bilinear). At N = 1 the frames go straight onto
// #screen and #picture takes them only when read: a copy between canvases
// every frame costs the browser as much again as the frame. Where it goes is the host's viewport
// arithmetic (talukoLayout); the page's style folds the rest around the
// stage (shell.html).
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // The canvas's style and backing for a placement [x, y, width, height,
  // prescale, smooth] in device pixels at `ratio` device pixels a CSS pixel:
  // a whole multiple is the style's own nearest-neighbour scaling of the
  // picture as it is, so the backing holds N times the picture only where
  // it is smoothed down from there.
  function canvasFor(placed, ratio) {
    return {
      width: placed[2] / ratio + 'px',
      height: placed[3] / ratio + 'px',
      rendering: placed[5] ? 'auto' : 'pixelated',
      prescale: placed[5] ? placed[4] : 1,
    };
  }

  // ---- On the page -----------------------------------------------------------
  let canvas = null;
  let context = null;
  let picture = null;
  let pictureContext = null;
  let prescale = 1;
  let framesShown = 0;
  // The frame the host keeps in its memory (RGBA, row by row): the canvas
  // takes the rows given it, the others are as it shows them.
  let shown = null;
  // Whether #picture lags the frame shown (#screen took it at N = 1).
  let pictureStale = false;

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
    const at = Module._talukoLayout(width, height, picture.width, picture.height);
    const style = canvasFor(Array.from(new Int32Array(HEAPU8.buffer, at, 6)), ratio);
    canvas.style.width = style.width;
    canvas.style.height = style.height;
    canvas.style.imageRendering = style.rendering;
    if (!canvas.classList.contains('placed')) {
      // Shown now: the picture takes the focus, unless the visitor gave it
      // elsewhere or the page is embedded (the page around keeps its own).
      canvas.classList.add('placed');
      const unfocused = !document.activeElement || document.activeElement === document.body;
      if (unfocused && !page.embed.on) canvas.focus({ preventScroll: true });
    }
    const n = style.prescale;
    if (n !== prescale || canvas.width !== picture.width * n || canvas.height !== picture.height * n) {
      prescale = n;
      canvas.width = picture.width * prescale;
      canvas.height = picture.height * prescale;
      context.imageSmoothingEnabled = false;
      scaleRows(0, picture.height);
    }
  }

  // #picture as the frame shown, brought up to date.
  function pictureShown() {
    if (pictureStale && shown) {
      pictureStale = false;
      pictureContext.putImageData(frameImage(), 0, 0);
    }
    return picture;
  }

  // Rows `rows` from `firstRow` of #picture onto #screen, N times as big.
  function scaleRows(firstRow, rows) {
    if (rows <= 0) return;
    pictureShown();
    context.drawImage(picture, 0, firstRow, picture.width, rows,
      0, firstRow * prescale, picture.width * prescale, rows * prescale);
  }

  function frameImage() {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, shown.pixels, shown.width * shown.height * 4);
    return new ImageData(bytes, shown.width, shown.height);
  }

  function putShown(firstRow, rows) {
    if (prescale === 1 && canvas.width === shown.width && canvas.height === shown.height) {
      context.putImageData(frameImage(), 0, 0, 0, firstRow, shown.width, rows);
      pictureStale = true;
      return;
    }
    pictureContext.putImageData(frameImage(), 0, 0, 0, firstRow, shown.width, rows);
    pictureStale = false;
    scaleRows(firstRow, rows);
  }

  // The host's frame: rows `rows` from `firstRow` changed.
  function present(pixels, width, height, firstRow, rows, pointerShown) {
    if (!canvas) return;
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      pictureStale = false;
      place();
    }
    shown = { pixels: pixels, width: width, height: height };
    if (rows > 0) putShown(firstRow, rows);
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
    context = canvas.getContext('2d', { alpha: false });
    picture = document.getElementById('picture');
    pictureContext = picture.getContext('2d', { alpha: false });
    // A context the browser lost and gave back is blank: the whole frame again.
    for (const c of [canvas, picture]) {
      c.addEventListener('contextrestored', function () {
        context.imageSmoothingEnabled = false;
        if (shown) putShown(0, shown.height);
      });
    }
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
    picture: pictureShown,
  };
})(TalukoPage);
