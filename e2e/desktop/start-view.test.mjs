// The window as a start shows it, read from the X server frame by frame (e2e/lib/frames.mjs): the
// web view comes into sight with the application page, not with the forwarding start page before
// it, and takes the keyboard as the page did when it was in sight from the start. The runtime's
// fallback shows the view all the same when the forwarded-to page does not come.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { BUILD_DIR, pressKeys, removeDir, startDisplay, waitFor } from '../lib/desktop.mjs';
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
    const loaded = await app.probe.loaded();
    const shown = await frames.first(showsContent);
    const [first] = frames.frames;
    const before = frames.frames.slice(0, frames.frames.indexOf(shown));
    const context = `loaded ${Math.round(loaded.ms - first.ms)} ms after the first frame: ${show(frames.frames)}`;
    // Shown at the page's load, not by the fallback.
    assert.ok(shown.ms - loaded.ms <= 1500, context);
    // Unless the machine is so busy that the fallback came first (it shows whatever is there then),
    // the window shows nothing but its background before the page: no frame of the forwarding page
    // (#181818 all over), no blank view; and the page comes within the fallback time.
    if (loaded.ms - first.ms < FALLBACK_MS - 1000) {
      assert.ok(before.length > 0 && before.every(onlyBackground), context);
      assert.ok(shown.ms - first.ms <= FALLBACK_MS, context);
    }

    const win = await app.window();
    await app.probe.run("window.__keys = []; addEventListener('keydown', (e) => __keys.push(e.key), true);");
    await pressKeys(x, win, 'q');
    const keys = await waitFor(() => app.probe.run('return __keys.length ? __keys : null'),
      { timeout: 5000, what: 'the key in the page' });
    assert.deepEqual(keys, ['q']);
    assert.deepEqual(await app.probe.run('return [document.hasFocus(), document.visibilityState]'), [true, 'visible']);
  } finally {
    await frames.stop();
    await app.kill();
    await removeDir(app.dataHome);
  }
});

// The runtime with a start page that forwards to `address` (wv-bridge-probe --forward-to), the
// page probe preloaded; runs `check` with the frames, the first one that shows more than the
// window's background, and the application.
async function forwardingTo(address, check) {
  const frames = await watchFrames(x);
  const app = await launchProbed(x, { exe: PROBE, args: ['--forward-to', address] });
  try {
    const shown = await frames.first((frame) => !onlyBackground(frame));
    await check(frames, shown, app);
  } finally {
    await frames.stop();
    await app.kill();
    await removeDir(app.dataHome);
  }
}

test('runtime: a forwarded-to page whose load does not finish is shown by the fallback', async () => {
  // The start page finishes loading at once; the view stays out of sight until the fallback, and
  // then shows the document that is there (green; its image takes 30 s).
  await forwardingTo('stalls.html', async (frames, shown) => {
    const at = shown.ms - frames.frames[0].ms;
    assert.ok(at >= FALLBACK_MS - 1000 && at <= FALLBACK_MS + 5000, `at ${Math.round(at)} ms: ${show(frames.frames)}`);
    await frames.first((frame) => frame.dominant === '#22AA66');
  });
});

test('runtime: a forwarded-to page that fails to load is shown with its error at once', async () => {
  // Nothing listens at the address: WebKit's error page for it finishes loading, and the view comes
  // into sight then, not at the fallback.
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const address = `http://127.0.0.1:${server.address().port}/`;
  await new Promise((ok) => server.close(ok));
  await forwardingTo(address, async (frames, shown, app) => {
    const failed = await app.probe.loaded(address);
    assert.ok(shown.ms - failed.ms <= 1500, `${Math.round(shown.ms - failed.ms)} ms after the load: ${show(frames.frames)}`);
  });
});
