// Input: which keys reach the demo, the on-screen keys (the digits at the
// prompt, the turntable's direction and speed while it turns), taps and
// clicks on the picture, the focus after a control was used, and the Keys
// help. The on-screen keys type as the keyboard does, by the browser's own
// key names, into the one path the web host reads keys from.
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // What a key press does before the demo sees it, for a press of `key`
  // (with `alt`, `ctrl` and `meta`) on the picture (`onPicture`: the canvas
  // or nothing focused), with the demo ended (`ended`) and the Keys help
  // open (`helpOpen`): "fullscreen" (Alt+Enter), "clip" (Shift+F12, wherever
  // the focus is), "close-help" (Escape with
  // the help open), "again" (Enter or Space after the end), "page" (the key
  // stays the page's: Tab, and keys on the bar's controls but for the
  // function keys, F9 turning the turntable wherever the focus is), or
  // "demo".
  function keyGoesTo(press) {
    const key = press.key;
    if (press.alt && key === 'Enter') return 'fullscreen';
    if (key === 'F12' && press.shift && !press.alt && !press.ctrl && !press.meta) return 'clip';
    if (key === 'Escape' && press.helpOpen) return 'close-help';
    if (key === 'Tab' || (!press.onPicture && !/^F[0-9]+$/.test(key))) return 'page';
    if (press.ended && (key === 'Enter' || key === ' ') && !press.alt && !press.ctrl && !press.meta) return 'again';
    return 'demo';
  }

  // Which group of on-screen keys shows: "digits" at the prompt, "turn"
  // while the turntable turns, "" otherwise (and after a failed load).
  function keysShown(t, failed) {
    if (failed) return '';
    if (t.turntable.running) return 'turn';
    return t.state === 'waiting' && t.wait === 'prompt' ? 'digits' : '';
  }

  // Where the Keys help's panel goes for its summary at `summary` (a rect)
  // in a viewport of `width` x `height`: fixed, as wide as fits from 8 px
  // off each side up to `widest`, above the summary or below it, whichever
  // has more room, and no taller than that room.
  function helpPlace(summary, width, height, widest) {
    const margin = 8;
    const panelWidth = Math.max(0, Math.min(widest, width - 2 * margin));
    const centre = (summary.left + summary.right) / 2;
    const left = Math.round(Math.min(Math.max(margin, centre - panelWidth / 2), width - margin - panelWidth));
    const above = summary.top - 2 * margin;
    const below = height - summary.bottom - 2 * margin;
    const place = { left: left, width: panelWidth };
    if (above >= below) {
      place.bottom = Math.round(height - summary.top + margin);
      place.maxHeight = Math.max(0, Math.floor(above));
    } else {
      place.top = Math.round(summary.bottom + margin);
      place.maxHeight = Math.max(0, Math.floor(below));
    }
    return place;
  }

  // ---- On the page -----------------------------------------------------------
  let usedTouch = false;
  let lastPointer = 'mouse';
  let byPointer = false;

  function element(id) {
    return document.getElementById(id);
  }

  // A touch screen, or a page that was touched.
  function touch() {
    return usedTouch || (typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches);
  }

  // A key, by the browser's name, as if typed on the picture.
  function typeKey(name) {
    const canvas = page.layout.canvas();
    if (!canvas || !runtimeInitialized) return;
    canvas.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
  }

  function showKeys() {
    const keypad = element('keypad');
    if (!keypad) return;
    const shown = keysShown(window.taluko, page.loading.failed());
    if (keypad.dataset.shown !== shown) keypad.dataset.shown = shown;
  }

  function helpOpen() {
    const help = element('help');
    return !!help && help.open;
  }

  function placeHelp() {
    const help = element('help');
    if (!help || !help.open) return;
    const panel = help.querySelector('.panel');
    const fontSize = parseFloat(getComputedStyle(panel).fontSize) || 15;
    const at = helpPlace(element('help-keys').getBoundingClientRect(), document.documentElement.clientWidth,
      window.innerHeight, 26 * fontSize);
    panel.style.left = at.left + 'px';
    panel.style.width = at.width + 'px';
    panel.style.top = at.top === undefined ? '' : at.top + 'px';
    panel.style.bottom = at.bottom === undefined ? '' : at.bottom + 'px';
    panel.style.maxHeight = at.maxHeight + 'px';
  }

  function filterKeys(event) {
    const canvas = page.layout.canvas();
    const target = event.target;
    const goes = keyGoesTo({
      key: event.key, shift: event.shiftKey, alt: event.altKey, ctrl: event.ctrlKey, meta: event.metaKey,
      onPicture: target === canvas || target === document.body || target === document.documentElement,
      ended: window.taluko.state === 'ended', helpOpen: helpOpen(),
    });
    if (goes === 'demo') return;
    event.stopImmediatePropagation();
    if (goes === 'page') return;
    event.preventDefault();
    if (goes === 'fullscreen') page.layout.toggleFullscreen();
    else if (goes === 'clip') page.clip.toggle();
    else if (goes === 'again') page.runAgain();
    else if (goes === 'close-help') {
      element('help').open = false;
      element('help-keys').focus();
    }
  }

  // Back to the picture after a control was used by mouse or touch, so the
  // keys go on reaching the demo; one worked by the keyboard keeps the focus.
  function backToPicture() {
    const canvas = page.layout.canvas();
    if (byPointer && canvas) canvas.focus({ preventScroll: true });
  }

  function setUp() {
    const canvas = page.layout.canvas();
    window.addEventListener('keydown', filterKeys, true);
    canvas.addEventListener('pointerdown', function (event) {
      lastPointer = event.pointerType;
      if (event.pointerType === 'touch' && !usedTouch) {
        usedTouch = true;
        document.body.classList.add('touched');
        page.guidance.show();
      }
    });
    canvas.addEventListener('click', function () {
      if (window.taluko.state === 'ended') page.runAgain();
      else if (runtimeInitialized) Module._talukoTap();
    });
    canvas.addEventListener('dblclick', function () {
      if (lastPointer !== 'touch') page.layout.toggleFullscreen();
    });
    canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    for (const control of document.querySelectorAll('#bar button, #again')) {
      control.addEventListener('click', function (event) {
        if (event.detail > 0) canvas.focus({ preventScroll: true });
      });
    }
    document.addEventListener('pointerdown', function () { byPointer = true; }, true);
    document.addEventListener('keydown', function () { byPointer = false; }, true);
    for (const key of element('keypad').querySelectorAll('button')) {
      // The keys leave the focus where it was (the picture).
      key.addEventListener('pointerdown', function (event) { event.preventDefault(); });
      key.addEventListener('click', function () { typeKey(key.dataset.key); });
    }
    element('fullscreen').addEventListener('click', page.layout.toggleFullscreen);
    element('turntable').addEventListener('click', function () {
      const t = window.taluko;
      if (!runtimeInitialized || t.state === 'ended') return;
      if (!t.turntable.running && !(t.state === 'waiting' && t.wait === 'view')) {
        page.guidance.setNotice('The turntable turns a view: type an angle and Enter first.');
        return;
      }
      Module._talukoTurntable();
    });
    element('again').addEventListener('click', page.runAgain);
    const help = element('help');
    help.addEventListener('toggle', placeHelp);
    window.addEventListener('resize', placeHelp);
    showKeys();
  }

  page.input = {
    keyGoesTo: keyGoesTo,
    keysShown: keysShown,
    helpPlace: helpPlace,
    setUp: setUp,
    touch: touch,
    showKeys: showKeys,
    backToPicture: backToPicture,
  };
})(TalukoPage);
