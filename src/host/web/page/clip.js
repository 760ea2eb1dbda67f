// The clip: the bar's Record starts one (as Shift+F12 does), and while it
// records the same control is Stop with the seconds so far. The host kit
// makes the GIF from the frames the display shows (in the program's
// memory, by its own encoder); on Stop, or by itself at 60 s, the web host
// hands its bytes here (saved), and the page offers them as a download
// named as a snapshot is, but .gif, and to the share sheet where the
// browser can share files. window.taluko.clip tells scripts how it stands.
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // The control's words for the clip `clip` ({recording, seconds}).
  function recordLabel(clip) {
    return clip.recording ? 'Stop ' + Math.floor(clip.seconds) + ' s' : 'Record';
  }

  // What the page says of a clip saved as `name`, of `frames` frames and
  // `bytes` bytes; `full`: why it stopped by itself ("" when it was stopped).
  function clipSays(name, frames, bytes, full) {
    const size = bytes < 1024 * 1024 ? Math.max(1, Math.round(bytes / 1024)) + ' KB'
      : (bytes / (1024 * 1024)).toFixed(1) + ' MB';
    return (full ? 'The clip stopped by itself at ' + full + '. ' : '') +
      'Clip saved: ' + name + ' (' + frames + (frames === 1 ? ' frame, ' : ' frames, ') + size + ').';
  }

  // Whether `browser` (navigator) can hand `file` to the share sheet.
  function canShare(browser, file) {
    try {
      return !!(browser && typeof browser.canShare === 'function' && browser.share && browser.canShare({ files: [file] }));
    } catch (error) {
      return false;
    }
  }

  // ---- On the page -----------------------------------------------------------
  let poller = 0;
  let lastFile = null;
  // The visitor asked for the clip's end (else it ended by itself).
  let stopAsked = false;
  let last = { recording: false, seconds: 0, frames: 0, bytes: 0, most: 0 };

  function element(id) {
    return document.getElementById(id);
  }

  // The clip as the host has it: recording, seconds, frames, bytes.
  function read() {
    if (typeof Module._talukoClipState !== 'function' || !runtimeInitialized) return window.taluko.clip;
    const at = Module._talukoClipState();
    const state = new Float64Array(HEAPU8.buffer, at, 5);
    return { recording: state[0] !== 0, seconds: state[1], frames: state[2], bytes: state[3], most: state[4] };
  }

  function show() {
    const clip = read();
    if (clip.recording) last = clip;
    const t = window.taluko;
    t.clip = { recording: clip.recording, seconds: clip.seconds, frames: clip.frames, bytes: clip.bytes,
      saved: t.clip.saved };
    const button = element('record');
    const label = recordLabel(clip);
    if (button.textContent !== label) button.textContent = label;
    if (clip.recording && !poller) poller = setInterval(show, 250);
    if (!clip.recording && poller) {
      clearInterval(poller);
      poller = 0;
    }
  }

  // Starts or stops the clip.
  function toggle() {
    if (!runtimeInitialized || typeof Module._talukoClip !== 'function') return;
    stopAsked = read().recording;
    Module._talukoClip();
    // The host takes the command at its next wait; the state follows it.
    setTimeout(show, 0);
    if (!poller) poller = setInterval(show, 250);
  }

  // The web host's save of a clip: `size` bytes at `bytes` in its memory,
  // under `name`. They are copied out at once.
  function saved(name, bytes, size) {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type: 'image/gif' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
    lastFile = typeof File === 'function' ? new File([blob], name, { type: 'image/gif' }) : null;
    element('share').hidden = !(lastFile && canShare(navigator, lastFile));
    const clip = read();
    const full = stopAsked ? '' : last.seconds >= 59 ? '60 s' : last.most + ' MB, as much as the page keeps';
    stopAsked = false;
    window.taluko.clip.saved = name;
    page.guidance.setNotice(clipSays(name, clip.frames, size, full));
    show();
  }

  function share() {
    if (!lastFile) return;
    navigator.share({ files: [lastFile], title: lastFile.name }).catch(function () {});
  }

  function setUp() {
    window.taluko.clip = { recording: false, seconds: 0, frames: 0, bytes: 0, saved: '' };
    element('record').addEventListener('click', toggle);
    element('share').addEventListener('click', share);
  }

  page.clip = {
    recordLabel: recordLabel,
    clipSays: clipSays,
    canShare: canShare,
    setUp: setUp,
    toggle: toggle,
    saved: saved,
    show: show,
  };
})(TalukoPage);
