// One process per user shows and stores the data: a second start hands over to the running window
// on the session bus, or is refused without one, and a process that died leaves nothing that blocks
// the next start. Each window keeps the whole state document in memory and stores all of it on every
// change, so two windows on the same data would silently overwrite each other's changes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  activeWindow, closeAndExpectExit, launch, removeDir, sleep, startDisplay, startSessionBus, waitFor, windowsNamed,
  windowState, xdotool,
} from '../lib/desktop.mjs';
import { launchProbed, loadDocument, probedApp } from '../lib/page-probe.mjs';
import { emptyDoc } from '../lib/sample-docs.mjs';
import { localStorageContains } from '../lib/store.mjs';
import { answerDialog, dialogOf } from '../lib/faults.mjs';

const run = promisify(execFile);

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

// How a process ended, or a failure when it is still running after `ms`.
const endedWithin = (app, ms) => Promise.race([
  app.exited,
  sleep(ms).then(() => { throw new Error(`still running after ${ms} ms`); }),
]);

// The application page on the Today page with a profile, as after the setup.
async function startWithProfile(options) {
  const app = await launchProbed(x, options);
  await app.probe.loaded();
  await loadDocument(app, emptyDoc());
  return app;
}

const addGlass = (app) => app.probe.run("document.querySelector('#wplus').click()");
const glassesShown = (app) => app.probe.run("return document.querySelectorAll('.gl.on').length");

// What a later start with the same data folder shows of today's water.
async function glassesAfterRestart(dataHome, options = {}) {
  const { app, win } = await probedApp({ ...options, display: x, dataHome });
  try {
    const shown = await glassesShown(app);
    await closeAndExpectExit(x, win, app);
    return shown;
  } finally {
    await app.kill();
  }
}

// Every file below `dir` with its size and modification time.
async function snapshot(dir) {
  const entries = [];
  for (const entry of await readdir(dir, { recursive: true, withFileTypes: true })) {
    const path = join(entry.parentPath ?? entry.path, entry.name);
    const s = await stat(path);
    entries.push(`${path} ${entry.isDirectory() ? 'dir' : s.size} ${s.mtimeMs}`);
  }
  return entries.sort();
}

test('a second start brings the running window to the front and ends with 0; no glass of water is lost', async () => {
  const bus = await startSessionBus();
  const first = await startWithProfile({ bus });
  let second = null;
  try {
    const win = await first.window();
    await addGlass(first);
    await xdotool(x, 'windowminimize', '--sync', win);
    assert.ok((await windowState(x, win)).includes('HIDDEN'));

    second = await launch(x, { bus, dataHome: first.dataHome });
    const end = await endedWithin(second, 30000);
    assert.deepEqual([end.code, end.signal, end.stderr], [0, null, '']);

    // The one window is back: shown, not minimised, focused.
    await waitFor(async () => (await activeWindow(x)) === win, { timeout: 5000, what: 'the window to be focused' });
    assert.deepEqual(await windowsNamed(x), [win]);
    assert.ok(!(await windowState(x, win)).includes('HIDDEN'));

    await addGlass(first);
    assert.equal(await glassesShown(first), 2);
    await closeAndExpectExit(x, win, first, { quiet: true });
    assert.equal(await glassesAfterRestart(first.dataHome, { bus }), 2);
  } finally {
    await first.kill();
    await second?.kill();
    await bus.stop();
    await removeDir(first.dataHome);
  }
});

test('without a session bus a second start is refused, writes nothing, and the first keeps storing', async () => {
  const first = await startWithProfile();
  let second = null;
  try {
    const win = await first.window();
    await addGlass(first);
    // Once the glass is on disk the first process has nothing more to write, so any change to the
    // folder below is the second start's.
    await waitFor(() => localStorageContains(first.dataHome, '"water":1'), { timeout: 30000, what: 'the stored glass' });
    await sleep(1000);
    const before = await snapshot(first.dataHome);

    // The refusal is told in a dialog of its own, beside the running window, until answered.
    second = await launchProbed(x, { dataHome: first.dataHome });
    const dialog = await dialogOf(second);
    assert.equal(dialog.title, 'Quarn Fit – Hinweis');
    assert.ok(dialog.texts.includes('Quarn Fit läuft bereits.'), JSON.stringify(dialog));
    await answerDialog(x, second, dialog.title);
    const end = await endedWithin(second, 30000);
    assert.notEqual(end.code, 0);
    assert.match(end.stderr, /^Quarn App konnte nicht gestartet werden: Quarn Fit is already running[^\n]*\n$/);
    assert.equal(end.stdout, '');
    assert.deepEqual(await windowsNamed(x), [win]);
    assert.deepEqual(await snapshot(first.dataHome), before);

    await addGlass(first);
    await addGlass(first);
    await closeAndExpectExit(x, win, first, { quiet: true });
    assert.equal(await glassesAfterRestart(first.dataHome), 3);
  } finally {
    await first.kill();
    await second?.kill();
    await removeDir(first.dataHome);
  }
});

test('after the running process was killed hard, the next start opens normally', async () => {
  const bus = await startSessionBus();
  const first = await startWithProfile({ bus });
  let next = null;
  try {
    await first.window();
    await addGlass(first);
    await waitFor(async () => (await glassesShown(first)) === 1, { timeout: 5000, what: 'the glass' });
    await first.kill();
    assert.equal((await first.exited).signal, 'SIGKILL');

    next = await launch(x, { bus, dataHome: first.dataHome });
    const win = await next.window();
    await sleep(1000);
    assert.equal(next.child.exitCode, null, next.stderr());
    await closeAndExpectExit(x, win, next, { quiet: true });
  } finally {
    await first.kill();
    await next?.kill();
    await bus.stop();
    await removeDir(first.dataHome);
  }
});
