// When the guard's own steps fail, in the real executable: the folder for damaged files blocked, the
// folder of copies unusable, every copy damaged, closing while the disk is full, a damage after a
// session with changes (also with copies dated ahead by a clock set wrong), a newest copy that is
// JSON but no document. After each, once the cause is gone, the next start shows the document with
// every change made before the fault, and the user was told in German when it happened.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, chown, mkdir, readdir, readFile, rm, utimes, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { closeAndExpectExit, closeWindow, findWindow, removeDir, screenshot, sleep, waitFor } from '../lib/desktop.mjs';
import { STORE, appFolder, storeFile, storedValue } from '../lib/store.mjs';
import {
  IS_ROOT, NOBODY, NOT_SAVED, addGlass, answerDialog, dialogOf, faultSession, fillDisk, folderBytes, noticesOf,
  overwrite, readStored, smallDisk, toastText,
} from '../lib/faults.mjs';

const ERROR_TITLE = 'Quarn Fit – Fehler';

let x;
let template; // a data folder holding the three-year document, stored and copied by the program
let session;
let started, nextStart, refusedStart;
let stored; // the document's text as the web view stored it

const asideFolder = (home) => join(appFolder(home), 'damaged');
const copiesFolder = (home) => join(appFolder(home), 'saved-documents');
const newestCopy = (home) => join(copiesFolder(home), 'document.json');
// Garbage over the database's header, and over its log's when the web view left one: SQLite reads
// the newest pages from the log, which would otherwise hide the damage.
const damageStore = async (home) => {
  for (const file of [storeFile(home), `${storeFile(home)}-wal`])
    if (existsSync(file)) await overwrite(file, 0, 'GARBAGEGARBAGEGARBAGE');
};
const readText = (file) => readFile(file, 'utf8').catch(() => null);
const bytesOf = async (dir) => new Set(Object.values(await folderBytes(dir)));

before(async () => {
  session = await faultSession('guard-faults');
  ({ x, template, stored, started, nextStart, refusedStart } = session);
  assert.equal(await readText(newestCopy(template)), stored);
});

after(() => session?.stop());

const fromTemplate = (owner = null) => session.fromTemplate({ owner });

test('a damaged store whose folder for damaged files is blocked: refused, nothing changed; once unblocked, the copy comes back',
  { skip: !IS_ROOT && 'a folder owned by another user needs root' }, async (t) => {
    const cases = [
      {
        name: 'a file in place of the folder',
        as: null,
        block: (home) => writeFile(asideFolder(home), 'not a folder\n'),
        unblock: (home) => rm(asideFolder(home)),
        cause: /im Weg/,
      },
      {
        name: 'a folder the user may not write',
        as: NOBODY,
        block: async (home) => {
          await mkdir(asideFolder(home), { mode: 0o755 });
          await chown(asideFolder(home), 0, 0);
        },
        unblock: (home) => chown(asideFolder(home), NOBODY.uid, NOBODY.gid),
        cause: /Rechte|darf/,
      },
    ];
    for (const { name, as, block, unblock, cause } of cases) {
      await t.test(name, async () => {
        const dataHome = await fromTemplate(as);
        try {
          await damageStore(dataHome);
          await block(dataHome);
          const before = await folderBytes(dataHome);
          const refused = await refusedStart(dataHome, as, name.replace(/\W+/g, '-'));
          const said = refused.dialog.texts.join(' ');
          assert.equal(refused.dialog.title, ERROR_TITLE);
          assert.ok(said.includes(asideFolder(dataHome)), `the dialog names the folder: ${said}`);
          assert.match(said, cause);
          assert.equal(refused.end.code, 1);
          assert.equal(refused.loaded, false, 'the application page never opened the store');
          assert.deepEqual(await folderBytes(dataHome), before, 'every byte as it was');

          await unblock(dataHome);
          const next = await nextStart(dataHome, as);
          assert.equal(next.text, stored);
          assert.match(next.notices.join(' '), /wiederhergestellt/);
        } finally {
          await removeDir(dataHome);
        }
      });
    }
  });

test('a folder of copies that cannot be used: a lasting notice, the start goes on; once mended, the copy is kept and the notice goes',
  { skip: !IS_ROOT && 'a folder owned by another user needs root' }, async (t) => {
    const cases = [
      {
        name: 'a file in place of the folder',
        as: null,
        block: async (home) => {
          await rm(copiesFolder(home), { recursive: true });
          await writeFile(copiesFolder(home), 'not a folder\n');
        },
        unblock: (home) => rm(copiesFolder(home)),
      },
      {
        name: 'a read-only folder, the stored document newer than its copy',
        as: NOBODY,
        block: async (home) => {
          await writeFile(newestCopy(home), JSON.stringify({ ...JSON.parse(stored), weights: [] }));
          await chmod(copiesFolder(home), 0o555);
        },
        unblock: (home) => chmod(copiesFolder(home), 0o755),
      },
    ];
    for (const { name, as, block, unblock } of cases) {
      await t.test(name, async () => {
        const dataHome = await fromTemplate(as);
        try {
          await block(dataHome);
          const { app, win } = await started(dataHome, { as, env: { QUARN_COPY_INTERVAL_SECONDS: '1' } });
          try {
            assert.equal(await readStored(app), stored, 'the start went on with the stored document');
            const notice = await waitFor(async () => (await noticesOf(app)).find((n) => /Sicherungskopie/.test(n)),
              { timeout: 15000, what: 'the notice of the copy' });
            assert.ok(notice.includes(copiesFolder(dataHome)), notice);
            await screenshot(x, win, `guard-faults-copies-${name.replace(/\W+/g, '-')}`);
            await sleep(2500);
            assert.ok((await noticesOf(app)).includes(notice), 'the notice lasts');

            await unblock(dataHome);
            await waitFor(async () => (await readText(newestCopy(dataHome))) === stored, { timeout: 15000, what: 'the copy' });
            await waitFor(async () => !(await noticesOf(app)).some((n) => /Sicherungskopie/.test(n)),
              { timeout: 15000, what: 'the notice to go' });
            await closeAndExpectExit(x, win, app);
          } finally {
            await app.kill();
          }
        } finally {
          await removeDir(dataHome);
        }
      });
    }
  });

test('every copy damaged and the store damaged: all of it moved aside, nothing deleted, and the notice says so', async () => {
  const dataHome = await fromTemplate();
  try {
    const copies = await readdir(copiesFolder(dataHome));
    for (const [i, file] of copies.entries()) await writeFile(join(copiesFolder(dataHome), file), stored.slice(0, 1000 + i));
    await damageStore(dataHome);
    const before = await bytesOf(appFolder(dataHome));

    const { app, win } = await started(dataHome);
    let notices;
    try {
      notices = (await noticesOf(app)).join(' ');
      await screenshot(x, win, 'guard-faults-every-copy-damaged');
      await closeAndExpectExit(x, win, app);
    } finally {
      await app.kill();
    }
    assert.match(notices, /Datenspeicher war beschädigt/);
    assert.match(notices, /Sicherungskopien waren beschädigt/);
    assert.match(notices, /keine lesbare Sicherungskopie/);
    const [folder] = await readdir(asideFolder(dataHome));
    assert.ok(notices.includes(join(asideFolder(dataHome), folder)), notices);
    const kept = await readdir(join(asideFolder(dataHome), folder), { recursive: true });
    for (const file of copies) assert.ok(kept.some((k) => k.endsWith(file)), `${file} kept aside among ${kept}`);
    const after = await bytesOf(appFolder(dataHome));
    for (const bytes of before) assert.ok(after.has(bytes), 'every damaged byte is still there');
  } finally {
    await removeDir(dataHome);
  }
});

test('closing while the disk is full asks first', { skip: !IS_ROOT && 'mounting a small disk needs root' }, async (t) => {
  const cases = [
    {
      name: 'the default keeps the window open; with room made, the change is stored and the next start shows it',
      keys: ['Return'],
      closes: false,
    },
    {
      name: 'closing anyway ends the program; the next start shows what was stored before the disk filled',
      keys: ['shift+Tab', 'Return'],
      closes: true,
    },
  ];
  for (const { name, keys, closes } of cases) {
    await t.test(name, async () => {
      const disk = await smallDisk('24m');
      try {
        const dataHome = join(disk.dir, 'home');
        await session.fromTemplate({ into: dataHome });
        const { app, win } = await started(dataHome);
        try {
          const filler = await fillDisk(disk.dir);
          await waitFor(async () => (await noticesOf(app)).join(' ').includes('Der Speicherplatz ist voll'),
            { timeout: 15000, what: 'the notice of the full disk' });
          await addGlass(app);
          await waitFor(async () => (await toastText(app)) === NOT_SAVED, { timeout: 5000, what: 'the toast' });
          const shown = await readStored(app);

          await closeWindow(x, win);
          const question = await dialogOf(app);
          await screenshot(x, await findWindow(x, { name: question.title, pid: app.pid }), 'guard-faults-close-question');
          assert.match(question.texts.join(' '), /nicht gespeichert/);
          for (const key of keys) await answerDialog(x, app, question.title, key);
          if (closes) {
            assert.equal((await app.exited).code, 0);
            await rm(filler);
            assert.equal((await nextStart(dataHome)).text, stored);
            return;
          }
          await sleep(1000);
          assert.equal(await app.window(), win, 'the window is still open');
          assert.equal(await readStored(app), shown);

          assert.equal(await session.roomMadeAgain(app, win, dataHome, filler, shown), shown);
        } finally {
          await app.kill();
        }
      } finally {
        await disk.stop();
      }
    });
  }
});

test('a store damaged after a session with changes: the next start brings back the session\'s changes', async (t) => {
  const cases = [
    {
      name: 'the window closed after the change',
      env: {},
      end: ({ app, win }) => closeAndExpectExit(x, win, app),
    },
    {
      // A clock that ran a year ahead when the day copy was written, set right before this session:
      // the day copy's time is later than that of the copy renewed at the session's end.
      name: 'the window closed after the change, the day copy dated ahead by a clock set wrong',
      env: {},
      before: async (dataHome) => {
        const ahead = new Date(Date.now() + 365 * 24 * 3600 * 1000);
        for (const file of await readdir(copiesFolder(dataHome)))
          if (file !== 'document.json') await utimes(join(copiesFolder(dataHome), file), ahead, ahead);
      },
      end: ({ app, win }) => closeAndExpectExit(x, win, app),
    },
    {
      name: 'the program killed after the copy while running',
      env: { QUARN_COPY_INTERVAL_SECONDS: '1' },
      end: async ({ app }, dataHome, shown) => {
        await waitFor(async () => (await readText(newestCopy(dataHome))) === shown, { timeout: 15000, what: 'the copy while running' });
        // The web view's processes outlive the program a moment and may write the store as they
        // end: damaged before that, the store could be mended by its log. kill() waits for them.
        await app.kill();
      },
    },
  ];
  for (const { name, env, before = async () => {}, end } of cases) {
    await t.test(name, async () => {
      const dataHome = await fromTemplate();
      try {
        await before(dataHome);
        const { app, win } = await started(dataHome, { env });
        let shown;
        try {
          await addGlass(app);
          await addGlass(app);
          shown = await readStored(app);
          assert.notEqual(shown, stored);
          await waitFor(async () => (await storedValue(dataHome, STORE)) === shown, { what: 'the change on disk' });
          await end({ app, win }, dataHome, shown);
        } finally {
          await app.kill();
        }
        await damageStore(dataHome);
        const next = await nextStart(dataHome);
        assert.equal(next.text, shown);
        assert.match(next.notices.join(' '), /wiederhergestellt/);
      } finally {
        await removeDir(dataHome);
      }
    });
  }
});

test('a damaged store and a document.json that is JSON but no document: the day copy\'s document comes back', async (t) => {
  for (const text of ['null', '[]', '{"v":2,"diary":null}', '{"v":2,"profile":null,"diary":{},"weights":{}}']) {
    await t.test(text, async () => {
      const dataHome = await fromTemplate();
      try {
        await writeFile(newestCopy(dataHome), text);
        await damageStore(dataHome);
        const next = await nextStart(dataHome);
        assert.equal(next.text, stored);
        assert.match(next.notices.join(' '), /wiederhergestellt/);
        assert.match(next.notices.join(' '), /Eine Sicherungskopie war beschädigt/);
        const [folder] = await readdir(asideFolder(dataHome));
        const kept = await readdir(join(asideFolder(dataHome), folder), { recursive: true });
        assert.ok(kept.some((k) => k.endsWith('document.json')), `document.json kept aside among ${kept}`);
      } finally {
        await removeDir(dataHome);
      }
    });
  }
});
