// Real faults under the real executable, for the desktop tests of data safety: a small disk that
// fills up (tmpfs, as root), files and folders the user may not write (the program run as an
// unprivileged user), bytes overwritten in the web view's store, the web process killed.
import { execFile } from 'node:child_process';
import { chown, cp, open, readdir, readFile, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { findWindow, freshDir, waitFor, xdotool } from './desktop.mjs';
import { processTree } from './proc.mjs';

// The store's path and key, and writing a text into it, for the faults that damage it.
export { STORE, appFolder, storeFile, storeText } from './store.mjs';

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
