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

  // The live region speaks what the screen prints as text (the prompt, the
  // wait messages, the banner) and, where the screen draws its text as
  // pictures (the panels), the line under it.
  function speak() {
    const live = element('live');
    const guide = element('guide');
    if (!live) return;
    const text = window.taluko.text || (guide ? guide.textContent : '');
    if (live.textContent !== text) live.textContent = text;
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
    if (t.state === 'waiting') speak();
  }

  function showEnd(end) {
    end.touch = page.input.touch();
    setGuide(endText(end));
    speak();
  }

  page.guidance = {
    guideText: guideText,
    endText: endText,
    turntableTitle: turntableTitle,
    setGuide: setGuide,
    setNotice: setNotice,
    speak: speak,
    show: show,
    showEnd: showEnd,
  };
})(TalukoPage);
