// The user's data through the machine's faults, in the real executable: a damaged store or document
// text, a disk that is full at start or fills while the window runs, files and folders that cannot
// be written, a web process that dies. After each, once the fault is gone, the next start shows the
// document as it was stored before the fault, and the user was told in German when it happened.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, readdir, readFile, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { closeAndExpectExit, freshDir, removeDir, screenshot, sleep, waitFor } from '../lib/desktop.mjs';
import { STORE, STORE_DATABASE, appFolder, storeFile, storeText, storedValue } from '../lib/store.mjs';
import {
  IS_ROOT, NOBODY, NOT_SAVED, addGlass, answerDialog, chownTree, dialogOf, faultSession, fillDisk, folderBytes,
  noticesOf, overwrite, readStored, smallDisk, toastText, truncate, webProcess,
} from '../lib/faults.mjs';

const GERMAN_TIME = /\d\d\.\d\d\.\d{4}, \d\d:\d\d Uhr/;

let x;
let stored; // the document's text as the web view stored it
let session;
let started, nextStart, refusedStart;

const glasses = (text) => {
  const d = new Date();
  const key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  return JSON.parse(text).diary[key]?.water ?? 0;
};

before(async () => {
  session = await faultSession('data-faults');
  ({ x, stored, started, nextStart, refusedStart } = session);
  assert.ok(existsSync(join(appFolder(session.template), 'saved-documents', 'document.json')));
});

after(() => session?.stop());

const fromTemplate = (into = null) => session.fromTemplate({ into });

test('a damaged store or document text is moved aside and the last good copy comes back, with a German notice', async (t) => {
  // Each damage resolves with the bytes that the program is to keep aside in damaged/<date_time>/,
  // under the row's `keptAs`: a damaged database is moved there whole (its log files, if any, beside
  // it), a damaged text in a sound database is written there as a file of its own.
  const damagedStore = async (home, damage) => { await damage(storeFile(home)); return readFile(storeFile(home)); };
  const damagedText = async (home, text) => { await storeText(home, STORE, text); return Buffer.from(text); };
  const cases = [
    { name: 'garbage in the header', keptAs: STORE_DATABASE,
      damage: (home) => damagedStore(home, (file) => overwrite(file, 0, 'GARBAGEGARBAGEGARBAGE')) },
    { name: 'truncated', keptAs: STORE_DATABASE, damage: (home) => damagedStore(home, (file) => truncate(file, 40000)) },
    { name: 'the document text cut', keptAs: `${STORE}.json`, damage: (home) => damagedText(home, stored.slice(0, 5000)) },
    { name: 'one bad character in the text', keptAs: `${STORE}.json`,
      damage: (home) => damagedText(home, stored.replace('"diary":{', '"diary":{x')) },
  ];
  for (const { name, keptAs, damage } of cases) {
    await t.test(name, async () => {
      const dataHome = await fromTemplate();
      try {
        const damaged = await damage(dataHome);
        const first = await nextStart(dataHome);
        assert.equal(first.text, stored, 'the document as it was stored before');
        const notice = first.notices.join(' ');
        assert.match(notice, /wiederhergestellt/);
        assert.match(notice, GERMAN_TIME);
        // What was damaged is kept aside, unchanged.
        const aside = join(appFolder(dataHome), 'damaged');
        const [folder] = await readdir(aside);
        const kept = (await readdir(join(aside, folder))).filter((f) => !f.startsWith(`${keptAs}-`));
        assert.deepEqual(kept, [keptAs]);
        assert.deepEqual(await readFile(join(aside, folder, keptAs)), damaged);
        const second = await nextStart(dataHome);
        assert.equal(second.text, stored);
        assert.deepEqual(second.notices, []);
      } finally {
        await removeDir(dataHome);
      }
    });
  }
});

test('a damaged document text without a copy is kept by the shell, which alone says so, and where', async () => {
  const dataHome = await fromTemplate();
  try {
    await rm(join(appFolder(dataHome), 'saved-documents'), { recursive: true, force: true });
    const cut = stored.slice(0, 3000);
    await storeText(dataHome, STORE, cut);
    const { app, win } = await started(dataHome);
    let notice;
    try {
      assert.equal(await toastText(app), null, 'the page tells nothing of its own');
      assert.equal(await app.probe.run("return document.querySelector('.wiz') !== null"), true, 'the setup wizard');
      assert.equal(await readStored(app), cut, 'nothing stored over it before the user does anything');
      notice = (await noticesOf(app)).join(' ');
      await closeAndExpectExit(x, win, app);
    } finally {
      await app.kill();
    }
    const [folder] = await readdir(join(appFolder(dataHome), 'damaged'));
    assert.match(notice, /beschädigt/);
    assert.ok(notice.includes(join(appFolder(dataHome), 'damaged', folder)), notice);
    assert.equal(await readFile(join(appFolder(dataHome), 'damaged', folder, `${STORE}.json`), 'utf8'), cut);
  } finally {
    await removeDir(dataHome);
  }
});

test('a killed web process: the page comes back with its data; killed again within a minute, the user may close', async () => {
  const dataHome = await fromTemplate();
  const { app, win } = await started(dataHome);
  try {
    await addGlass(app);
    const shown = await readStored(app);
    await waitFor(async () => (await storedValue(dataHome, STORE)) === shown, { what: 'the glass on disk' });

    const events = app.probe.events.length;
    process.kill(webProcess(app.pid), 'SIGKILL');
    await app.probe.loaded(undefined, { after: events });
    assert.equal(await readStored(app), shown);
    assert.match((await noticesOf(app)).join(' '), /unerwartet beendet und neu geladen/);
    assert.equal(await app.probe.run("return document.querySelectorAll('.gl.on').length"), glasses(shown));
    await screenshot(x, win, 'data-faults-reloaded');

    process.kill(webProcess(app.pid), 'SIGKILL');
    const dialog = await dialogOf(app);
    assert.equal(dialog.title, 'Quarn Fit – Fehler');
    assert.match(dialog.texts.join(' '), /erneut unerwartet beendet/);
    assert.ok(dialog.texts.includes('Schließen'));
    await answerDialog(x, app, dialog.title);
    const end = await app.exited;
    assert.equal(end.code, 0);
    assert.equal((await nextStart(dataHome)).text, shown);
  } finally {
    await app.kill();
    await removeDir(dataHome);
  }
});

test('the data folder on a disk that is full', { skip: !IS_ROOT && 'mounting a small disk needs root' }, async (t) => {
  await t.test('at start: refused with a German dialog, nothing changed; after room is made, all is there', async () => {
    const disk = await smallDisk('24m');
    try {
      const dataHome = await fromTemplate(join(disk.dir, 'home'));
      const filler = await fillDisk(disk.dir);
      const before = await folderBytes(dataHome);
      const refused = await refusedStart(dataHome, null, 'full-at-start');
      assert.equal(refused.dialog.title, 'Quarn Fit – Fehler');
      assert.ok(refused.dialog.texts.includes('Zu wenig Speicherplatz'), JSON.stringify(refused.dialog));
      assert.match(refused.dialog.texts.join(' '), /Deine Daten wurden nicht verändert/);
      assert.equal(refused.loaded, false, 'the web view never opened the store');
      assert.notEqual(refused.end.code, 0);
      assert.deepEqual(await folderBytes(dataHome), before);
      await rm(filler);
      assert.equal((await nextStart(dataHome)).text, stored);
    } finally {
      await disk.stop();
    }
  });

  await t.test('while running: a lasting notice and a toast for every change; nothing lost once room is made', async () => {
    const disk = await smallDisk('24m');
    try {
      const dataHome = await fromTemplate(join(disk.dir, 'home'));
      const { app, win } = await started(dataHome);
      try {
        const filler = await fillDisk(disk.dir);
        await waitFor(async () => (await noticesOf(app)).join(' ').includes('Der Speicherplatz ist voll'),
          { timeout: 15000, what: 'the notice of the full disk' });
        await screenshot(x, win, 'data-faults-full-while-running');
        for (let i = 0; i < 3; i++) {
          await addGlass(app);
          await waitFor(async () => (await toastText(app)) === NOT_SAVED, { timeout: 5000, what: 'the toast' });
          await app.probe.run("document.getElementById('toast').classList.remove('on')");
        }
        const shown = await readStored(app);
        assert.equal(glasses(shown), glasses(stored) + 3);
        assert.equal(await session.roomMadeAgain(app, win, dataHome, filler, shown), shown);
      } finally {
        await app.kill();
      }
    } finally {
      await disk.stop();
    }
  });
});

test('files and folders the user may not write', { skip: !IS_ROOT && 'switching to another user needs root' }, async (t) => {
  const asNobody = async () => {
    const dataHome = await fromTemplate();
    await chownTree(dataHome, NOBODY);
    return dataHome;
  };
  // A data folder without the program's own folder in it, as before the first start.
  const emptyAsNobody = async () => {
    const dataHome = await freshDir();
    await chownTree(dataHome, NOBODY);
    return dataHome;
  };
  const dbFolder = (home) => join(appFolder(home), 'localstorage');
  // `from`: the data folder the row starts on; `title`: what the dialog says; `next`: the document
  // that the next start shows once the fault is mended.
  const starts = [
    { name: 'a read-only database file', from: asNobody, title: 'Datenordner nicht beschreibbar', next: stored,
      fault: (home) => chmod(storeFile(home), 0o444), mend: (home) => chmod(storeFile(home), 0o644) },
    { name: 'a read-only storage folder', from: asNobody, title: 'Datenordner nicht beschreibbar', next: stored,
      fault: (home) => chmod(dbFolder(home), 0o555), mend: (home) => chmod(dbFolder(home), 0o755) },
    { name: 'a data folder that cannot be made', from: emptyAsNobody,
      title: 'Quarn Fit kann seinen Datenordner nicht verwenden.', next: null,
      fault: (home) => chmod(home, 0o555), mend: (home) => chmod(home, 0o755) },
  ];
  for (const { name, from, title, next, fault, mend } of starts) {
    await t.test(`at start, ${name}: refused with a German dialog, nothing changed`, async () => {
      const dataHome = await from();
      try {
        await fault(dataHome);
        const before = await folderBytes(dataHome);
        const refused = await refusedStart(dataHome, NOBODY, name.replace(/\W+/g, '-'));
        assert.ok(refused.dialog.texts.includes(title), JSON.stringify(refused.dialog));
        assert.notEqual(refused.end.code, 0);
        assert.equal(refused.loaded, false);
        assert.deepEqual(await folderBytes(dataHome), before);
        await mend(dataHome);
        assert.equal((await nextStart(dataHome, NOBODY)).text, next);
      } finally {
        await removeDir(dataHome);
      }
    });
  }

  await t.test('while running, the database file made read-only: a notice and a toast; nothing lost once mended', async () => {
    const dataHome = await asNobody();
    const { app, win } = await started(dataHome, { as: NOBODY });
    try {
      await chmod(storeFile(dataHome), 0o444);
      await waitFor(async () => (await noticesOf(app)).join(' ').includes('schreibgeschützt'),
        { timeout: 15000, what: 'the notice of the read-only file' });
      await addGlass(app);
      await waitFor(async () => (await toastText(app)) === NOT_SAVED, { timeout: 5000, what: 'the toast' });
      const shown = await readStored(app);
      await chmod(storeFile(dataHome), 0o644);
      await waitFor(async () => !(await noticesOf(app)).join(' ').includes('schreibgeschützt'),
        { timeout: 15000, what: 'the notice to go' });
      await sleep(1500);
      await closeAndExpectExit(x, win, app);
      assert.equal((await nextStart(dataHome, NOBODY)).text, shown);
    } finally {
      await app.kill();
      await removeDir(dataHome);
    }
  });
});
