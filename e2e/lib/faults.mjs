// Real faults under the real executable, for the desktop tests of data safety: a small disk that
// fills up (tmpfs, as root), files and folders the user may not write (the program run as an
// unprivileged user), bytes overwritten in the web view's store, the web process killed.
import { execFile } from 'node:child_process';
import { chown, cp, open, readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  closeAndExpectExit, findWindow, freshDir, removeDir, screenshot, startDisplay, waitFor, xdotool,
} from './desktop.mjs';
import { launchProbed, loadDocument, probedApp } from './page-probe.mjs';
import { processTree } from './proc.mjs';
import { bigDoc } from './sample-docs.mjs';
import { STORE, storedValue } from './store.mjs';

const run = promisify(execFile);

export const IS_ROOT = process.getuid?.() === 0;

// The unprivileged user the read-only tests run the program as.
export const NOBODY = { uid: 65534, gid: 65534 };

// A tmpfs of `size` (e.g. '24m') mounted on a new folder. Returns { dir, stop }.
export async function smallDisk(size) {
  const dir = await freshDir('quarn-disk-');
  await run('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0755`, 'quarn-test', dir]);
  return { dir, stop: async () => { await run('umount', ['-l', dir]).catch(() => {}); await rm(dir, { recursive: true, force: true }); } };
}

// Fills the file system of `dir` to the last block; returns the filler's path.
export async function fillDisk(dir) {
  const file = join(dir, 'filler');
  const handle = await open(file, 'w');
  const block = Buffer.alloc(1 << 16);
  try {
    for (;;) await handle.write(block);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  }
  // The last, partial block too.
  try {
    for (;;) await handle.write(Buffer.alloc(512));
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  }
  await handle.close();
  return file;
}

// Every file below `dir` with its bytes, for "nothing changed" checks.
export async function folderBytes(dir) {
  const out = {};
  for (const entry of await readdir(dir, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath ?? entry.path, entry.name);
    out[path.slice(dir.length)] = (await readFile(path)).toString('base64');
  }
  return out;
}

export async function copyFolder(from, to) {
  await cp(from, to, { recursive: true });
}

export async function chownTree(dir, { uid, gid }) {
  await chown(dir, uid, gid);
  for (const entry of await readdir(dir, { recursive: true, withFileTypes: true }))
    await chown(join(entry.parentPath ?? entry.path, entry.name), uid, gid);
}

// Overwrites bytes of a file in place.
export async function overwrite(file, offset, bytes) {
  const handle = await open(file, 'r+');
  await handle.write(Buffer.from(bytes), 0, bytes.length, offset);
  await handle.close();
}

export async function truncate(file, size) {
  const handle = await open(file, 'r+');
  await handle.truncate(size);
  await handle.close();
}

// The program's dialog (a window of its own, titled "Quarn Fit – …") as the probe sees it:
// { title, texts }.
export async function dialogOf(app, { timeout = 30000 } = {}) {
  return waitFor(async () => (await app.probe.windowTexts()).find((w) => w.title.startsWith('Quarn Fit – ')),
    { timeout, what: 'a dialog of the program' });
}

// The texts of the main window outside the page (its notices).
export async function noticesOf(app) {
  const main = (await app.probe.windowTexts()).find((w) => w.title === 'Quarn Fit');
  return main ? main.texts : [];
}

// Answers the open dialog with the keyboard, as a user would: Return takes its default button.
export async function answerDialog(x, app, title, key = 'Return') {
  const win = await findWindow(x, { name: title, pid: app.pid });
  await xdotool(x, 'windowactivate', '--sync', win);
  await xdotool(x, 'key', '--clearmodifiers', key);
}

// The web process under the program's page.
export function webProcess(pid) {
  return processTree(pid).find((p) => p.comm.startsWith('WebKitWebProces'))?.pid ?? null;
}

// What the fault tests read and do in the page.
export const NOT_SAVED = 'Daten konnten nicht gespeichert werden.';
export const readStored = (app) => app.probe.run(`return localStorage.getItem('${STORE}')`);
export const toastText = (app) => app.probe.run("return document.querySelector('#toast.on')?.textContent ?? null");
export const addGlass = (app) => app.probe.run("document.querySelector('#wplus').click()");

// A display and a data folder `template` holding the three-year document as the program stored it
// (`stored`, its text) and copied it at a second start; the fault tests start from copies of it.
// `name` prefixes the screenshots of refused starts.
export async function faultSession(name) {
  const x = await startDisplay();
  const template = await freshDir();

  // Starts the program on `dataHome` (as the user `as`, with more `env`) and waits for the application page.
  const started = (dataHome, { as = null, env = {} } = {}) => probedApp({ display: x, dataHome, as, env });

  // What a later start shows, the fault gone: the stored document and the notices; then closed.
  async function nextStart(dataHome, as = null) {
    const { app, win } = await started(dataHome, { as });
    try {
      const text = await readStored(app);
      const notices = await noticesOf(app);
      await closeAndExpectExit(x, win, app);
      return { text, notices };
    } finally {
      await app.kill();
    }
  }

  // A start that the program refuses with a dialog: what the dialog said, how the process ended, and
  // whether the web view loaded anything at all.
  async function refusedStart(dataHome, as = null, shot = 'refused') {
    const app = await launchProbed(x, { dataHome, as });
    try {
      const dialog = await dialogOf(app);
      await screenshot(x, await findWindow(x, { name: dialog.title, pid: app.pid }), `${name}-${shot}`);
      await answerDialog(x, app, dialog.title);
      const end = await app.exited;
      return { dialog, end, loaded: app.probe.events.some((e) => e.event === 'load-finished') };
    } finally {
      await app.kill();
    }
  }

  // Room made again on a disk that `filler` had filled while `app` ran: the notice goes, the page
  // stores `shown` anew, the window closes. Resolves with the text that the next start shows.
  async function roomMadeAgain(app, win, dataHome, filler, shown) {
    await rm(filler);
    await waitFor(async () => !(await noticesOf(app)).join(' ').includes('Speicherplatz'),
      { timeout: 15000, what: 'the notice to go' });
    await waitFor(async () => (await storedValue(dataHome, STORE)) === shown, { what: 'the changes on disk' });
    await closeAndExpectExit(x, win, app);
    return (await nextStart(dataHome)).text;
  }

  // A copy of the template, in a new folder or `into`, owned by `owner` when given.
  async function fromTemplate({ into = null, owner = null } = {}) {
    const dataHome = into || (await freshDir());
    await copyFolder(template, dataHome);
    if (owner) await chownTree(dataHome, owner);
    return dataHome;
  }

  const stop = async () => {
    await x.stop();
    await removeDir(template);
  };
  try {
    // First start: the page stores the document; second start: the program keeps its copy.
    const { app, win } = await started(template);
    let stored;
    try {
      await loadDocument(app, bigDoc());
      stored = await readStored(app);
      await waitFor(async () => (await storedValue(template, STORE)) === stored, { timeout: 30000, what: 'the stored document' });
      await closeAndExpectExit(x, win, app);
    } finally {
      await app.kill();
    }
    const again = await nextStart(template);
    if (again.text !== stored) throw new Error('the template\'s second start did not show the stored document');
    return { x, template, stored, started, nextStart, refusedStart, roomMadeAgain, fromTemplate, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}
