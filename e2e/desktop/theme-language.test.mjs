// What GTK and WebKitGTK draw for the page in the real executable matches the page: dark, and German
// even in a session that is neither. Screenshots of the pop-ups and dialogs are kept as artefacts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  clickAt, closeAndExpectExit, focusWindow, freshDir, registerRecorder, removeDir, screenshot, sleep,
  startDisplay, waitFor, windowsOf, windowTitle, xdotool,
} from '../lib/desktop.mjs';
import { launchProbed, loadDocument } from '../lib/page-probe.mjs';
import { emptyDoc } from '../lib/sample-docs.mjs';

const run = promisify(execFile);

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

// Mean brightness of an image (0 black … 1 white), of the region "WxH+X+Y" if given.
async function brightness(file, region) {
  const crop = region ? ['-crop', region, '+repage'] : [];
  const { stdout } = await run('convert', [file, ...crop, '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:']);
  return Number(stdout);
}

// The windows directly below the root as id → "WxH+X+Y"; pop-up menus are among them.
async function rootWindows() {
  const { stdout } = await run('xwininfo', ['-root', '-children'], { env: x.env });
  return new Map([...stdout.matchAll(/^\s*(0x[0-9a-f]+) .*\s(\d+x\d+[+-]\d+[+-]\d+)\s/gm)].map((m) => [m[1], m[2]]));
}

async function openPage(app, id) {
  await app.probe.run(`document.querySelector('[data-go="${id}"]').click()`);
  await sleep(300);
}

// The centre of the element `id` in window coordinates, scrolled into view first.
async function centreOf(app, id) {
  return app.probe.run(`const e = document.getElementById(${JSON.stringify(id)}); e.scrollIntoView({ block: 'center' });
    const b = e.getBoundingClientRect(); return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };`);
}

// Clicks the element `id` as a user would and waits for a second window of the application.
async function dialogFrom(app, win, id) {
  const at = await centreOf(app, id);
  await sleep(200);
  await clickAt(x, win, at.x, at.y);
  return waitFor(async () => (await windowsOf(x, app.pid)).find((w) => w !== win), { timeout: 10000, what: `the dialog of #${id}` });
}

async function closeDialog(app, win, dialog) {
  await focusWindow(x, dialog);
  await xdotool(x, 'key', 'Escape');
  await waitFor(async () => !(await windowsOf(x, app.pid)).includes(dialog), { timeout: 10000, what: 'the dialog to close' });
  await focusWindow(x, win);
}

// Light pop-ups (Adwaita's light variant) average about 0.9; dark ones stay below a third.
const DARK = 0.35;

test('pop-ups and dialogs opened from the page are dark and German', async (t) => {
  const app = await launchProbed(x);
  try {
    const win = await app.window();
    await app.probe.loaded();
    await loadDocument(app, emptyDoc());

    await t.test('the select list is drawn dark', async () => {
      await openPage(app, 'profil');
      const at = await centreOf(app, 'pact');
      await sleep(200);
      const before = await rootWindows();
      await clickAt(x, win, at.x, at.y);
      const popup = await waitFor(async () => [...(await rootWindows())].find(([id]) => !before.has(id)),
        { timeout: 10000, what: 'the select list' });
      await sleep(300);
      const shot = await screenshot(x, 'root', 'theme-select-list');
      const level = await brightness(shot, popup[1]);
      await xdotool(x, 'key', 'Escape');
      assert.ok(level < DARK, `the list (${popup[1]}) has a mean brightness of ${level.toFixed(2)}`);
    });

    await t.test('the date field reads day, month, year', async () => {
      await openPage(app, 'fortschritt');
      await app.probe.run(`document.getElementById('fwadd').click()`);
      await sleep(300);
      await app.probe.run(`document.getElementById('wdate').focus()`);
      await focusWindow(x, win);
      await xdotool(x, 'type', '--delay', 60, '03.04.2026');
      await sleep(200);
      assert.equal(await app.probe.run(`return document.getElementById('wdate').value`), '2026-04-03');
      // The calendar, for the eye: German month and day names, Monday first, dark.
      const at = await centreOf(app, 'wdate');
      await clickAt(x, win, at.x + 30, at.y);
      await sleep(800);
      await screenshot(x, win, 'theme-date-calendar');
      await xdotool(x, 'key', 'Escape');
      await app.probe.run(`document.getElementById('dx').click()`);
    });

    await t.test('the backup save dialog is dark', async () => {
      await openPage(app, 'profil');
      const dialog = await dialogFrom(app, win, 'bkSave');
      await sleep(800);
      const level = await brightness(await screenshot(x, dialog, 'theme-save-dialog'));
      await closeDialog(app, win, dialog);
      assert.ok(level < DARK, `mean brightness ${level.toFixed(2)}`);
    });

    await t.test("the restore file chooser is dark and titled in GTK's German", async () => {
      const dialog = await dialogFrom(app, win, 'bkLoad');
      await sleep(800);
      const title = await windowTitle(x, dialog);
      const level = await brightness(await screenshot(x, dialog, 'theme-restore-chooser'));
      await closeDialog(app, win, dialog);
      assert.equal(title, 'Datei wählen');
      assert.ok(level < DARK, `mean brightness ${level.toFixed(2)}`);
    });

    await closeAndExpectExit(x, win, app);
  } finally {
    await app.kill();
    await removeDir(app.dataHome);
  }
});

test('in a German session with a LANGUAGE list of its own, the window is intact and started programs keep that list', async () => {
  const dataHome = await freshDir();
  const configHome = await freshDir('quarn-config-');
  const log = join(configHome, 'opened.txt');
  await registerRecorder(dataHome, configHome, log, { env: ['LANGUAGE'] });
  const app = await launchProbed(x, {
    dataHome, env: { XDG_CONFIG_HOME: configHome, LC_ALL: 'de_DE.UTF-8', LANGUAGE: 'en_US:en' },
  });
  try {
    const win = await app.window();
    await app.probe.loaded();
    await loadDocument(app, emptyDoc());
    await openPage(app, 'profil');
    const dialog = await dialogFrom(app, win, 'bkLoad');
    const title = await windowTitle(x, dialog);
    await closeDialog(app, win, dialog);
    assert.equal(title, 'Datei wählen', "the application's languages come before the session's list");

    const url = 'https://example.org/quarn?x=1';
    await app.probe.run(`return window.__QUARN__.invoke('plugin:opener|open_url', { url: ${JSON.stringify(url)} })`);
    await waitFor(() => existsSync(log), { timeout: 10000, what: 'the default browser' });
    await sleep(300);
    assert.deepEqual((await readFile(log, 'utf8')).split('\n').filter(Boolean), [`${url} LANGUAGE=en_US:en`]);

    const end = await closeAndExpectExit(x, win, app);
    // The session's decimal comma reaches no text that GTK has to read.
    assert.doesNotMatch(end.stderr, /Gtk-WARNING|parsing error/);
  } finally {
    await app.kill();
    await removeDir(dataHome);
    await removeDir(configHome);
  }
});
