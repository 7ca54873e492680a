// "Daten sichern" in the real window, answered the way a person answers GTK's save dialog (keys
// from the X server, at a person's pace): the backup reaches the chosen place whole, or the window
// says in German why not, and an older backup of that name keeps its bytes; "Daten laden" takes the
// saved file back, and so a day copy of the program's own. Cancelling writes and says nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, chown, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { closeAndExpectExit, findWindow, freshDir, removeDir, screenshot, sleep, waitFor, xdotool } from '../lib/desktop.mjs';
import { centreOf, loadDocument } from '../lib/page-probe.mjs';
import { emptyDoc } from '../lib/sample-docs.mjs';
import { appFolder } from '../lib/store.mjs';
import {
  IS_ROOT, NOBODY, answerDialog, dialogOf, faultSession, fillDisk, readStored, smallDisk, toastText,
} from '../lib/faults.mjs';

const SAVE_DIALOG = 'Datei speichern';
const ERROR_TITLE = 'Quarn Fit – Fehler';
const todayKey = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};
const backupName = () => `Quarn Fit Daten ${todayKey()}.json`;

let session;
let x;
let stored; // the three-year document as the page stored it

before(async () => {
  session = await faultSession('backup-save');
  ({ x, stored } = session);
});
after(() => session?.stop());

// What the export writes for the stored document: the same document, one blank per level.
const exported = () => JSON.stringify(JSON.parse(stored), null, 1);

// A home of its own for each start, as a desktop session has one: the download folder named in
// user-dirs.dirs, and the file chooser's settings in memory (no session bus on the test display).
async function userHome(owner = null) {
  const home = await freshDir('quarn-home-');
  await mkdir(join(home, 'Downloads'));
  await mkdir(join(home, '.config'));
  await writeFile(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  if (owner) for (const dir of [home, join(home, 'Downloads'), join(home, '.config')]) await chown(dir, owner.uid, owner.gid);
  return home;
}

// The program on a copy of the three-year data folder, on the profile page (reached with a click).
async function onProfilePage({ as = null } = {}) {
  const home = await userHome(as);
  const dataHome = await session.fromTemplate({ owner: as });
  const { app, win } = await session.started(dataHome, {
    as, env: { HOME: home, XDG_CONFIG_HOME: join(home, '.config'), GSETTINGS_BACKEND: 'memory' },
  });
  const click = async (sel) => {
    const [cx, cy] = await centreOf(app, sel);
    await xdotool(x, 'mousemove', '--window', win, cx, cy);
    await sleep(200);
    await xdotool(x, 'click', '1');
  };
  await click('#side [data-go=profil]');
  await waitFor(() => app.probe.run("return !!document.querySelector('#bkSave')"), { what: 'the profile page' });
  const end = async () => {
    await app.kill();
    await removeDir(home);
    await removeDir(dataHome);
  };
  return { app, win, home, dataHome, click, end };
}

// Types into the focused dialog as a person does, a little slower than a script would.
async function typeInto(dialog, ...keysThenText) {
  await xdotool(x, 'windowactivate', '--sync', dialog);
  for (const step of keysThenText) {
    if (step.key) await xdotool(x, 'key', '--clearmodifiers', step.key);
    else await xdotool(x, 'type', '--delay', '40', step.text);
    await sleep(300);
  }
}

// Clicks "Daten sichern", waits `pause` ms with the save dialog open, then types `path` (or only
// presses Escape) and answers GTK's question about an existing file with "Ersetzen".
async function saveBackup(s, { path = null, pause = 1500, replace = false }) {
  await s.click('#bkSave');
  const dialog = await findWindow(x, { name: SAVE_DIALOG, pid: s.app.pid });
  await sleep(pause);
  if (!path) {
    await typeInto(dialog, { key: 'Escape' });
  } else {
    await typeInto(dialog, { key: 'ctrl+a' }, { text: path }, { key: 'Return' });
    if (replace) {
      const question = await waitFor(async () => {
        const shown = await s.app.probe.windowTexts();
        return shown.some((w) => w.texts.some((t) => /Ersetzen/.test(t))) && shown;
      }, { what: 'the question whether to replace the file' });
      assert.ok(question.some((w) => w.texts.some((t) => t.includes(path.split('/').pop()))));
      await screenshot(x, 'root', 'backup-save-replace-question');
      await xdotool(x, 'key', '--clearmodifiers', 'alt+e');
    }
  }
  await waitFor(async () => !(await findWindow(x, { name: SAVE_DIALOG, pid: s.app.pid, timeout: 300 }).catch(() => null)),
    { what: 'the save dialog to close' });
}

// The program's error dialog: its texts, a screenshot, then answered with Return.
async function errorDialog(s, shot) {
  const dialog = await dialogOf(s.app);
  assert.equal(dialog.title, ERROR_TITLE);
  await screenshot(x, await findWindow(x, { name: dialog.title, pid: s.app.pid }), `backup-save-${shot}`);
  await answerDialog(x, s.app, dialog.title);
  return dialog.texts.join(' ');
}

const names = async (dir) => (await readdir(dir)).sort();

test('a backup to a place with room, after the dialog stayed open: the page\'s export, and "Daten laden" takes it back', async () => {
  const s = await onProfilePage();
  try {
    const target = join(s.home, 'Downloads', backupName());
    await saveBackup(s, { path: target, pause: 12000 });
    await waitFor(async () => (await readFile(target, 'utf8').catch(() => '')) === exported(),
      { what: 'the whole backup at the chosen place' });
    assert.deepEqual(await names(join(s.home, 'Downloads')), [backupName()]);

    await takesBack(s, target);
    await closeAndExpectExit(x, s.win, s.app);
  } finally {
    await s.end();
  }
});

// Clicks "Daten laden" and picks `file` in WebKitGTK's file chooser by typing its path.
async function loadFile(s, file) {
  const before = (await s.app.probe.windowTexts()).length;
  await s.click('#bkLoad');
  const chooser = await waitFor(async () => {
    const shown = await s.app.probe.windowTexts();
    return shown.length > before && shown.find((w) => w.title !== 'Quarn Fit');
  }, { what: 'the file chooser' });
  const win = await findWindow(x, { name: chooser.title, pid: s.app.pid });
  await sleep(1500);
  // A path typed into GTK's chooser opens its location field, as "/" does for a person.
  await typeInto(win, { text: file }, { key: 'Return' });
}

// A new set-up replaces the three years of entries; "Daten laden" of `file` brings them back.
async function takesBack(s, file) {
  await loadDocument(s.app, emptyDoc());
  await s.click('#side [data-go=profil]');
  await waitFor(() => s.app.probe.run("return !!document.querySelector('#bkLoad')"), { what: 'the profile page' });
  assert.notEqual(await readStored(s.app), stored);
  await loadFile(s, file);
  await waitFor(async () => (await readStored(s.app)) === stored, { what: `${file} as the stored document` });
  assert.equal(await toastText(s.app), 'Daten geladen');
}

test('a reset or a new set-up is undone with "Daten laden" of the day copy the program kept', async () => {
  const s = await onProfilePage();
  try {
    const dayCopy = join(appFolder(s.dataHome), 'saved-documents', `document-${todayKey()}.json`);
    assert.equal(await readFile(dayCopy, 'utf8'), stored);
    await takesBack(s, dayCopy);
    await closeAndExpectExit(x, s.win, s.app);
  } finally {
    await s.end();
  }
});

test('a cancelled save dialog writes nothing and says nothing', async () => {
  const s = await onProfilePage();
  try {
    await saveBackup(s, { path: null });
    await sleep(3000);
    assert.deepEqual(await names(join(s.home, 'Downloads')), []);
    assert.deepEqual((await s.app.probe.windowTexts()).map((w) => w.title), ['Quarn Fit']);
    await closeAndExpectExit(x, s.win, s.app);
  } finally {
    await s.end();
  }
});

test('a backup that cannot be written is told, and leaves no file and no older backup changed',
  { skip: !IS_ROOT && 'a small disk and another user need root' }, async (t) => {
    const older = JSON.stringify({ v: 2, profile: null, diary: { '2026-01-01': { water: 3 } } }, null, 1);
    const cases = [
      {
        name: 'a full disk',
        as: null,
        place: async () => {
          const disk = await smallDisk('1m');
          await fillDisk(disk.dir);
          return { dir: disk.dir, stop: disk.stop };
        },
        replace: false,
        says: ['Auf dem Laufwerk ist kein Platz mehr frei.', 'Dort liegt keine neue Datei.'],
        left: ['filler'],
      },
      {
        name: 'an older backup on a disk without room for the new one, replaced',
        as: null,
        place: async () => {
          const disk = await smallDisk('1m');
          await writeFile(join(disk.dir, backupName()), older);
          await fillDisk(disk.dir);
          return { dir: disk.dir, stop: disk.stop };
        },
        replace: true,
        says: ['Auf dem Laufwerk ist kein Platz mehr frei.', 'Die Datei, die dort schon lag, ist unverändert.'],
        left: [backupName(), 'filler'],
        keeps: older,
      },
      {
        name: 'a folder the user may not write',
        as: NOBODY,
        place: async () => {
          const dir = await freshDir('quarn-not-yours-');
          await chmod(dir, 0o755);
          return { dir, stop: () => removeDir(dir) };
        },
        replace: false,
        says: ['Dafür fehlen dir die Rechte.', 'Dort liegt keine neue Datei.'],
        left: [],
      },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        const place = await c.place();
        const s = await onProfilePage({ as: c.as });
        try {
          const target = join(place.dir, backupName());
          await saveBackup(s, { path: target, replace: c.replace });
          const text = await errorDialog(s, c.name.replace(/\W+/g, '-'));
          for (const part of ['Deine Daten wurden nicht gesichert.', `„${backupName()}“`, place.dir, ...c.says])
            assert.ok(text.includes(part), `${part} in: ${text}`);
          assert.deepEqual(await names(place.dir), c.left);
          if (c.keeps) assert.equal(await readFile(target, 'utf8'), c.keeps);
          // The user's data in the program are untouched, and the window goes on.
          assert.equal(await readStored(s.app), stored);
          await closeAndExpectExit(x, s.win, s.app);
        } finally {
          await s.end();
          await place.stop();
        }
      });
    }
  });
