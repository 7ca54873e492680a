// The page's local storage, and what the desktop shell says of the disk under it.
//
// Storage is the page's localStorage unless `useStorage` hands in another one (tests use an
// in-memory stand-in). Every access is guarded; only `storeRead` lets a storage that cannot be read
// throw, for a caller that must tell "nothing stored" from "nothing readable".
//
// Storage can also fail below the page: the desktop shell's web view takes every write and puts it
// on disk later, where the page does not see it fail, so the shell says through setWritable when
// writes cannot reach the disk. What was written meanwhile is written again once they can, so
// that nothing waits for the next change.
import { hooks } from './hooks.js';

export const NOT_SAVED = 'Daten konnten nicht gespeichert werden.';

let storageOverride;

// Hands in the storage to use (an object with getItem/setItem); undefined
// goes back to the page's localStorage.
export function useStorage(st) {
  storageOverride = st;
}

function storage() {
  return storageOverride !== undefined ? storageOverride : globalThis.localStorage;
}

// The stored text, '' when nothing is stored; throws when storage itself cannot be read.
export function storeRead(key) {
  const v = storage().getItem(key);
  return v == null ? '' : String(v);
}

// Read a key without ever failing: '' when absent or unreadable.
export function storeGet(key) {
  try {
    return storeRead(key);
  } catch {
    return '';
  }
}

// Write a key without ever failing; true when it was written.
export function storeSet(key, value) {
  try {
    storage().setItem(key, String(value));
    return true;
  } catch {
    return false;
  }
}

let writable = true; // what the shell last said of the disk
const unsure = new Map(); // key → the text last written while the disk could not be written

// Writes `text` under `key`. Returns null when it was written, else why not: 'full' when the
// storage quota refused it, 'error' for anything else (storage missing or unusable).
export function storeWrite(key, text) {
  if (!writable) unsure.set(key, text);
  try {
    storage().setItem(key, text);
    return null;
  } catch (e) {
    return e && e.name === 'QuotaExceededError' ? 'full' : 'error';
  }
}

// Whether a whole new document may replace the stored one now (restore, reset).
export function storeWritable() {
  return writable;
}

export function setWritable(ok) {
  writable = ok !== false;
  if (!writable) return;
  for (const [key, text] of unsure) {
    unsure.delete(key);
    // The web view leaves out a write of the text it already holds, and what it holds may be just
    // what the disk refused. The same text with a blank after it (it reads the same, should
    // anything end between the two writes) first makes the real text a change again.
    storeSet(key, text + ' ');
    if (storeWrite(key, text)) reportNotSaved();
  }
}

// The page usually shows a toast of its own right after a change ("… eingetragen"); the failure
// is told after that, once for everything one action changed, so it is the message that stays.
let reportDue = false;
export function reportNotSaved() {
  if (reportDue) return;
  reportDue = true;
  queueMicrotask(() => {
    reportDue = false;
    hooks.toast(NOT_SAVED);
  });
}
