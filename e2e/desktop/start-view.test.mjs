// The window as a start shows it, read from the X server frame by frame (e2e/lib/frames.mjs): the
// web view comes into sight with the application page, not with the forwarding start page before
// it, and takes the keyboard as the page did when it was in sight from the start. The runtime's
// fallback shows the view all the same when the forwarded-to page does not come.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { BUILD_DIR, launch, pressKeys, removeDir, startDisplay, waitFor } from '../lib/desktop.mjs';
import { showsContent, watchFrames } from '../lib/frames.mjs';
import { launchProbed } from '../lib/page-probe.mjs';

const PROBE = join(BUILD_DIR, 'wv-bridge-probe');
// The runtime's fallback (REVEAL_FALLBACK_MS in shell/src/runtime/view_reveal.hpp).
const FALLBACK_MS = 3000;

// All a window shows before its web view: the window's background colour, and the black of a window
// that the X server shows before GTK has drawn it.
const BACKGROUND = ['#1C1C1E', '#000000'];
const onlyBackground = (frame) => frame.colours === 1 && BACKGROUND.includes(frame.dominant);
const show = (frames) => JSON.stringify(frames.map(({ ms, colours, dominant }) => ({ ms: Math.round(ms), colours, dominant })));

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

test('the application page comes into sight in one step, within the fallback time, and takes the keys', async () => {
  const frames = await watchFrames(x);
  const app = await launchProbed(x);
  try {
    await app.probe.loaded();
    const shown = await frames.first(showsContent);
    const before = frames.frames.slice(0, frames.frames.indexOf(shown));
    // No frame of the forwarding page (#181818 all over) and no blank light view before the page.
    assert.ok(before.length > 0 && before.every(onlyBackground), show(frames.frames));
    assert.ok(shown.ms - frames.frames[0].ms <= FALLBACK_MS, show(frames.frames));

    const win = await app.window();
    await app.probe.run("window.__keys = []; addEventListener('keydown', (e) => __keys.push(e.key), true);");
    await pressKeys(x, win, 'q');
    const keys = await waitFor(() => app.probe.run('return __keys.length ? __keys : null'),
      { timeout: 5000, what: 'the key in the page' });
    assert.deepEqual(keys, ['q']);
    assert.deepEqual(await app.probe.run('return [document.hasFocus(), document.visibilityState]'), [true, 'visible']);
  } finally {
    await frames.stop();
    app.kill();
    await removeDir(app.dataHome);
  }
});

// An address where nothing listens: the connection is refused at once.
async function refusedAddress() {
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return `http://127.0.0.1:${port}/`;
}

// [what the start page forwards to, its address, when the view may come into sight (ms after the
// window's first frame), and what it shows then]
const FORWARDS = [
  // The document is there, but an image of it does not come: the fallback shows the document.
  ['a page whose load does not finish', async () => 'stalls.html', [2000, FALLBACK_MS + 3000], '#22AA66'],
  // Whatever the view shows then (the forwarding page, WebKit's error page) beats an empty window.
  ['a page that fails to load', refusedAddress, [0, 2000], null],
];

for (const [name, address, [earliest, latest], colour] of FORWARDS) {
  test(`runtime: a start page that forwards to ${name}`, async () => {
    const frames = await watchFrames(x);
    const app = await launch(x, { exe: PROBE, args: ['--forward-to', await address()] });
    try {
      const shown = await frames.first((frame) => !onlyBackground(frame), { timeout: 15000 });
      const at = shown.ms - frames.frames[0].ms;
      assert.ok(at >= earliest && at <= latest, `at ${Math.round(at)} ms: ${show(frames.frames)}`);
      if (colour) assert.equal(shown.dominant, colour);
    } finally {
      await frames.stop();
      app.kill();
      await removeDir(app.dataHome);
    }
  });
}
