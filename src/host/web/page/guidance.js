// Guidance: the line under the picture that says what the demo waits for,
// in tap words on a touch screen; the notices; the live region; the
// Turntable button's state; the words after the end.
var TalukoPage = typeof TalukoPage === 'object' ? TalukoPage : {};
(function (page) {
  'use strict';

  // What the prompt does with an angle, as the program takes it: in whole
  // tens, rounded down, so 45 shows the view of 40 and 1 to 9 that of 0.
  const kAngles = 'it is taken in whole tens (45 shows the view of 40, 1 to 9 that of 0); 0 or Enter alone ends';

  // The guide line for `shown` = {state, wait, turning, touch}: state and
  // wait as window.taluko has them, turning while the turntable turns,
  // touch on a touch screen. null: the line stays as it is.
  function guideText(shown) {
    const touch = !!shown.touch;
    if (shown.turning) {
      return touch ? 'The turntable turns: \u25C0 and \u25B6 set its direction, Slower and Faster its speed; ' +
        'Turntable stops it'
        : 'The turntable turns: Left and Right its direction, Up and Down its speed; F9 or Turntable stops it';
    }
    if (shown.state !== 'waiting') return null;
    switch (shown.wait) {
      case 'any-key':
        return touch ? 'Tap the picture to go on' : 'Press any key to go on (or click the picture)';
      case 'prompt':
        return touch ? 'Tap an angle on the keys, then Enter: ' + kAngles : 'Type an angle, then Enter: ' + kAngles;
      case 'view':
        return touch ? 'Tap the picture to go back to the prompt; Turntable turns the surface'
          : 'Any key goes back to the prompt; F9 or Turntable turns the surface';
      case 'error-key':
        return touch ? 'The demo met an error. Tap the picture to go on'
          : 'The demo met an error. Press any key (or click the picture)';
      default:
        return '';
    }
  }

  // The line after the end: with exit status `status`, the run-time error's
  // message as the machine said it (`error`: "MESSAGE" or "MESSAGE: FILE,
  // PLACE"). An error met right after the prompt that names no file was
  // met reading the surface: `surface`, the one in use, read as 3D.DAT.
  function endText(end) {
    const again = end.touch ? 'Tap Run again or the picture to run it again.'
      : 'Run it again with the button, Enter, Space or a click on the picture.';
    if (end.status === 0) return 'The demo has ended. ' + again;
    let what = end.error || 'a run-time error';
    if (end.afterPrompt && !/: /.test(what)) {
      what += ', reading the surface ' + end.surface + (end.surface === '3D.DAT' ? '' : ' (as 3D.DAT)');
    }
    return 'The demo stopped with an error: ' + what + '. ' + again;
  }

  // The Turntable button's title, live at a view and while it turns.
  function turntableTitle(live) {
    return live ? 'Turn the surface (F9; Left and Right turn it the other way, Up and Down set the speed)'
      : 'The turntable turns a view: it works once a surface is shown';
  }

  // ---- The live region -------------------------------------------------------
  // What a sighted visitor sees, told once a stage, from the page's state
  // (window.taluko as the host's wait state fills it), never from the
  // screen's text. A stage is {run, state, wait, shown, entry, angle,
  // turning, touch, error, endLine}: `shown` counts the stages of this wait
  // met in this run (the first key wait to go on is the title panel, the
  // second the intro's picture; each prompt and view its own), `entry` the
  // prompt's line as typed so far, `angle` the one the view shows (null:
  // none yet), `error` a run-time error's report and `endLine` the words
  // after the end.

  // The view the program draws for `angle`: in whole tens, rounded down.
  function viewOf(angle) {
    return Math.floor(angle / 10) * 10;
  }

  function viewWords(angle) {
    if (angle === null || angle === undefined) return 'the view';
    return viewOf(angle) === angle ? 'the view of ' + angle : 'the view of ' + angle + ', drawn as that of ' + viewOf(angle);
  }

  // What typing changed in the prompt's entry: the characters added, or
  // what is left after an erase.
  function typedWords(before, now) {
    if (now.startsWith(before)) return now.slice(before.length).split('').join(' ');
    return now === '' ? 'The entry is empty' : 'Now ' + now;
  }

  // Whether `now` is a stage of its own, to tell the next one after; the
  // demo running between two waits is none (the turntable's turn is one).
  function isStage(now) {
    return now.state !== 'running' || now.turning;
  }

  // The words for `now`, the stage the page is at, after `before`, the last
  // one told (null at first): null when there is nothing new to say. The
  // prompt is told once, then each character as it is typed; a new run
  // starts by its number.
  function liveText(before, now) {
    const same = before !== null && before.run === now.run;
    if (now.state === 'ended') return same && before.state === 'ended' ? null : now.endLine;
    if (now.turning) {
      if (same && before.turning) return null;
      return 'The turntable turns the surface from ' + viewWords(now.angle) + '. ' +
        guideText({ turning: true, touch: now.touch });
    }
    if (now.state !== 'waiting') return null;
    const stopped = same && before.turning;
    if (same && !stopped && before.state === 'waiting' && before.wait === now.wait && before.shown === now.shown) {
      if (now.wait !== 'prompt' || before.entry === now.entry) return null;
      return typedWords(before.entry, now.entry);
    }
    const run = !same && now.run > 1 ? 'Run ' + now.run + '. ' : '';
    const guide = guideText({ state: 'waiting', wait: now.wait, turning: false, touch: now.touch }) || '';
    switch (now.wait) {
      case 'any-key':
        if (now.shown === 1) {
          return run + 'The title panel: the demo\'s name and project, and the DOS version, video adapter and ' +
            'mouse of the PC it runs on. ' + guide;
        }
        return run + (now.shown === 2 ? 'The intro\'s picture. ' : '') + guide;
      case 'prompt':
        return run + 'The prompt asks for an angle. ' + guide + (now.entry ? '. Typed: ' + now.entry : '');
      case 'view':
        return run + (stopped ? 'The turntable stopped at ' : 'The surface, ') + viewWords(now.angle) + '. ' + guide;
      case 'error-key':
        return run + 'The demo met an error' + (now.error ? ': ' + now.error : '') + '. ' +
          guide.replace(/^The demo met an error\. /, '');
      default:
        return null;
    }
  }

  // ---- On the page -----------------------------------------------------------
  function element(id) {
    return document.getElementById(id);
  }

  // Sets an attribute only when it changes: the host tells the page of every
  // step while the turntable turns, and a write costs the browser a restyle.
  function setAttribute(node, name, value) {
    if (node.getAttribute(name) !== value) node.setAttribute(name, value);
  }

  function setGuide(text) {
    const guide = element('guide');
    if (guide && guide.textContent !== text) guide.textContent = text;
  }

  function setNotice(text) {
    const notice = element('notice');
    if (notice) notice.textContent = text;
  }

  // The live region: the words for the page's stage now, when there are new
  // ones (liveText). The same words again (a digit typed twice) are told
  // again by a trailing no-break space that comes and goes.
  let told = null;

  function stageNow() {
    const t = window.taluko;
    const guide = element('guide');
    return {
      run: t.runs, state: t.state, wait: t.wait, shown: t.shown, entry: t.entry, angle: t.angle,
      turning: t.turntable.running, touch: page.input.touch(),
      error: t.wait === 'error-key' && typeof Module === 'object' && Module._talukoErrorText
        ? UTF8ToString(Module._talukoErrorText()) : '',
      endLine: guide ? guide.textContent : '',
    };
  }

  function speak() {
    const live = element('live');
    if (!live) return;
    const now = stageNow();
    const text = liveText(told, now);
    if (isStage(now)) told = now;
    if (text === null) return;
    live.textContent = live.textContent === text ? text + '\u00A0' : text;
  }

  // The page as window.taluko now has it.
  function show() {
    const t = window.taluko;
    const text = guideText({ state: t.state, wait: t.wait, turning: t.turntable.running, touch: page.input.touch() });
    if (text !== null) setGuide(text);
    const button = element('turntable');
    if (button) {
      const live = t.turntable.running || (t.state === 'waiting' && t.wait === 'view');
      setAttribute(button, 'aria-disabled', live ? 'false' : 'true');
      setAttribute(button, 'aria-pressed', t.turntable.running ? 'true' : 'false');
      setAttribute(button, 'title', turntableTitle(live));
    }
    speak();
  }

  function showEnd(end) {
    end.touch = page.input.touch();
    setGuide(endText(end));
    speak();
  }

  page.guidance = {
    guideText: guideText,
    endText: endText,
    liveText: liveText,
    isStage: isStage,
    turntableTitle: turntableTitle,
    setGuide: setGuide,
    setNotice: setNotice,
    speak: speak,
    show: show,
    showEnd: showEnd,
  };
})(TalukoPage);
