// The page's guidance: what the line says at each wait, by keys and by taps.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadPage } = require('./load.js');

const guidance = loadPage('guidance.js').guidance;

test('each wait has its line, in tap words on a touch screen', () => {
  const waits = ['any-key', 'prompt', 'view', 'error-key'];
  for (const wait of waits) {
    const keys = guidance.guideText({ state: 'waiting', wait: wait, turning: false, touch: false });
    const taps = guidance.guideText({ state: 'waiting', wait: wait, turning: false, touch: true });
    assert.ok(keys && taps && keys !== taps, wait);
    assert.match(taps, /[Tt]ap/, wait);
    assert.doesNotMatch(taps, /F9|any key/i, wait);
  }
  assert.match(guidance.guideText({ state: 'waiting', wait: 'view', touch: false }), /F9/);
  assert.strictEqual(guidance.guideText({ state: 'running', wait: '', turning: false }), null);
});

test('the prompt says what an angle shows and that Enter alone ends too', () => {
  for (const touch of [false, true]) {
    const line = guidance.guideText({ state: 'waiting', wait: 'prompt', touch: touch });
    assert.match(line, /45 shows the view of 40/);
    assert.match(line, /1 to 9 that of 0/);
    assert.match(line, /0 or Enter alone ends/);
  }
});

test('while the turntable turns, the line names its controls, whatever the wait', () => {
  const keys = guidance.guideText({ state: 'running', wait: '', turning: true, touch: false });
  const taps = guidance.guideText({ state: 'waiting', wait: 'view', turning: true, touch: true });
  assert.match(keys, /Left and Right.*Up and Down.*F9/);
  assert.match(taps, /Slower and Faster/);
  assert.doesNotMatch(taps, /F9/);
});

test('after the end: Run again, and a run-time error as the machine said it', () => {
  const end = (more) => guidance.endText({ status: 1, error: '', surface: '3D.DAT', afterPrompt: false, touch: false,
    ...more });
  assert.match(end({ status: 0 }), /^The demo has ended\. .*Enter, Space/);
  assert.match(end({ status: 0, touch: true }), /^The demo has ended\. Tap Run again/);
  const cases = [
    [{ error: 'Input past end of file', afterPrompt: true }, 'Input past end of file, reading the surface 3D.DAT'],
    [{ error: 'Input past end of file', afterPrompt: true, surface: 'bell.dat' },
      'Input past end of file, reading the surface bell.dat (as 3D.DAT)'],
    [{ error: 'Input past end of file: 3D.DAT, byte 9 (in /taluko)', afterPrompt: true, surface: 'bell.dat' },
      'Input past end of file: 3D.DAT, byte 9 (in /taluko)'],
    [{ error: 'Out of memory' }, 'Out of memory'],
    [{}, 'a run-time error'],
  ];
  for (const [more, said] of cases) {
    assert.ok(end(more).startsWith('The demo stopped with an error: ' + said + '. Run'), end(more));
  }
});

// The live region through a whole run and the next: each stage told once,
// the prompt's entry character by character, the turntable's start and stop.
test('the live region tells each stage once, from the wait state', () => {
  const stage = (more) => ({ run: 1, state: 'waiting', wait: 'any-key', shown: 1, entry: '', angle: null,
    turning: false, touch: false, error: '', endLine: 'The demo has ended.', ...more });
  const steps = [
    [{}, /^The title panel: .*DOS version.*\. Press any key/],
    [{ state: 'running', wait: '' }, null],
    [{ shown: 2 }, /^The intro's picture\. Press any key/],
    [{ shown: 2 }, null],
    [{ wait: 'prompt' }, /^The prompt asks for an angle\. Type an angle, then Enter/],
    [{ wait: 'prompt', entry: '4' }, /^4$/],
    [{ wait: 'prompt', entry: '4' }, null],
    [{ wait: 'prompt', entry: '45' }, /^5$/],
    [{ wait: 'prompt', entry: '4' }, /^Now 4$/],
    [{ wait: 'prompt', entry: '' }, /^The entry is empty$/],
    [{ wait: 'prompt', entry: '45' }, /^4 5$/],
    [{ state: 'running', wait: '', angle: 45 }, null],
    [{ wait: 'view', angle: 45 }, /^The surface, the view of 45, drawn as that of 40\. Any key/],
    [{ state: 'running', wait: '', angle: 50, turning: true }, /^The turntable turns the surface from the view of 50\. /],
    [{ wait: 'view', shown: 2, angle: 60, turning: true }, null],
    [{ state: 'running', wait: '', angle: 60 }, null],
    [{ wait: 'view', shown: 3, angle: 60 }, /^The turntable stopped at the view of 60\. /],
    [{ wait: 'prompt', shown: 2 }, /^The prompt asks/],
    [{ state: 'ended', wait: 'ended' }, /^The demo has ended\.$/],
    [{ state: 'ended', wait: 'ended' }, null],
    [{ run: 2, state: 'running', wait: '' }, null],
    [{ run: 2 }, /^Run 2\. The title panel: /],
    [{ run: 2, shown: 2 }, /^The intro's picture\./],
    [{ run: 2, wait: 'error-key', error: 'File not found' }, /^The demo met an error: File not found\. Press any key/],
  ];
  let told = null;
  for (const [more, said] of steps) {
    const now = stage(more);
    const text = guidance.liveText(told, now);
    if (said === null) {
      assert.strictEqual(text, null, JSON.stringify(more));
    } else {
      assert.match(text || '', said, JSON.stringify(more));
    }
    if (guidance.isStage(now)) told = now;
  }
});

test('the live region never repeats the screen\'s own text, and speaks tap words on a touch screen', () => {
  const now = { run: 1, state: 'waiting', wait: 'view', shown: 1, entry: '', angle: 10, turning: false, touch: true };
  const text = guidance.liveText(null, now);
  assert.match(text, /^The surface, the view of 10\. Tap the picture/);
  assert.doesNotMatch(guidance.liveText(null, { ...now, wait: 'prompt' }), /\?|INPUT|NOW/);
});
