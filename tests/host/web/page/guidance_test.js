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
