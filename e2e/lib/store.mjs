// The page's store as the tests see it: the keys it keeps its state under, and the web view's local
// storage on disk in a data folder (an SQLite database in which WebKit keeps keys and values as
// UTF-16LE), found, read and written the way the program and WebKit do.
//
// The keys are written out here rather than taken from the page: they name what is already on users'
// disks, so a page that changed them would lose every user's data, and the tests are to notice.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { APP_IDENTIFIER } from './app.mjs';

const run = promisify(execFile);

// The state document's key, and the key of the page last shown.
export const STORE = 'quarnfit.v2';
export const PAGE_KEY = STORE + '.page';

// The program's own folder in a data folder (XDG_DATA_HOME), and the local storage database of the
// application origin in it (whether or not it exists yet).
export const STORE_DATABASE = 'quarn_localhost_0.localstorage';
export const appFolder = (dataHome) => join(dataHome, APP_IDENTIFIER);
export const storeFile = (dataHome) => join(appFolder(dataHome), 'localstorage', STORE_DATABASE);

// The local storage database of the application origin in a data folder, or null before WebKit made it.
export async function localStorageFile(dataHome) {
  const file = storeFile(dataHome);
  return existsSync(file) ? file : null;
}

// The stored value of `key`, or null when the key is absent.
export async function storedValue(dataHome, key) {
  const file = await localStorageFile(dataHome);
  assert.ok(file, 'no local storage database in the data folder');
  const quoted = `'${key.replace(/'/g, "''")}'`;
  const { stdout } = await run('sqlite3', ['-readonly', file, `SELECT hex(value) FROM ItemTable WHERE key = ${quoted};`],
    { maxBuffer: 64 << 20 });
  const hex = stdout.trim();
  return hex ? Buffer.from(hex, 'hex').toString('utf16le') : null;
}

// Whether the stored local storage holds `text` (as a key or within a value), in the database or
// in its write-ahead log, before or after WebKit checkpoints it.
export async function localStorageContains(dataHome, text) {
  const file = await localStorageFile(dataHome);
  if (!file) return false;
  const needles = [Buffer.from(text, 'utf16le'), Buffer.from(text, 'utf8')];
  for (const f of [file, `${file}-wal`]) {
    if (!existsSync(f)) continue;
    const bytes = await readFile(f);
    if (needles.some((n) => bytes.includes(n))) return true;
  }
  return false;
}

// Replaces the text stored under `key` as the web view stores it (UTF-16LE).
export async function storeText(dataHome, key, text) {
  const hex = Buffer.from(text, 'utf16le').toString('hex');
  const sql = `UPDATE ItemTable SET value = X'${hex}' WHERE key = '${key.replace(/'/g, "''")}';`;
  const child = spawn('sqlite3', [storeFile(dataHome)], { stdio: ['pipe', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  child.stdin.end(sql);
  const code = await new Promise((ok) => child.once('close', ok));
  if (code !== 0) throw new Error(`sqlite3 failed: ${err}`);
}
