// The state document `S` and its storage.
//
// `S` is a live binding: importers always read the current document, and only
// this module may put a new one in place (`setState`, used by load, restore and
// reset). Everything else changes members of `S` and then calls `save()`.
//
// Storage is the page's localStorage unless `useStorage` hands in another one
// (tests use an in-memory stand-in). Every access is guarded and the in-memory
// document stays in force whatever storage does; a document that could not be
// stored is told to the user, since everything changed since then is lost at
// the next start. A loaded document passes through repairDoc, which leaves
// documents of this page unchanged and mends anything else member by member.
//
// Storage can also fail below the page: the desktop shell's web view writes a
// change to disk later, where the page does not see it fail, so the shell says
// through setWritable when writes cannot reach the disk. A stored text that is
// no JSON is never overwritten before it has been kept under another key.
import { blank } from './blank.js';
import { repairDoc } from './repair.js';
import { docText } from './doc-text.js';
import { hooks } from './hooks.js';

export const STORE = 'quarnfit.v2';
export const OLD_STORE = 'quarnfit.v1';
export const PAGE_KEY = STORE + '.page';
// Where a stored document that cannot be read is kept: the first of these keys that is free.
export const DAMAGED_KEYS = [STORE + '.damaged', ...[2, 3, 4, 5].map((n) => `${STORE}.damaged.${n}`)];

export let S = blank();

export function setState(doc) {
  S = doc;
  return S;
}

let storageOverride;

// Hands in the storage to use (an object with getItem/setItem); undefined
// goes back to the page's localStorage.
export function useStorage(st) {
  storageOverride = st;
}

function storage() {
  return storageOverride !== undefined ? storageOverride : globalThis.localStorage;
}

// Guarded read: the stored text, '' when nothing is stored; throws only when
// storage itself cannot be read, which the caller decides about.
function readRaw(key) {
  const v = storage().getItem(key);
  return v == null ? '' : String(v);
}

// Read a key without ever failing: '' when absent or unreadable.
export function storeGet(key) {
  try {
    return readRaw(key);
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

export const NOT_SAVED = 'Daten konnten nicht gespeichert werden.';
export const DAMAGED_KEPT = 'Deine gespeicherten Daten konnten nicht gelesen werden. Sie bleiben unverändert aufbewahrt.';

let writable = true; // what the shell last said of the disk
let unsaved = false; // a save happened while the disk could not be written
let damagedText = null; // a stored text that could not be read, until it is kept elsewhere

// What the page should tell the user once it is drawn, found by the load.
export let loadNote = '';

// Whether a whole new document may replace the stored one now (restore, reset).
export function storeWritable() {
  return writable;
}

// Keeps an unreadable stored text under the first free damaged key (or finds
// it kept there already); false when there is no room for it.
function keepDamaged(text) {
  for (const key of DAMAGED_KEYS) {
    const kept = storeGet(key);
    if (kept === text) return true;
    if (kept === '') return storeSet(key, text);
  }
  return false;
}

// Stores `doc` whole under STORE. Returns null when it was written, else why
// not: 'full' when the storage quota refused it, 'error' for anything else
// (storage missing or unusable, a document that cannot be written, a damaged
// stored text that could not be kept first).
export function writeDoc(doc) {
  if (damagedText !== null) {
    if (!keepDamaged(damagedText)) return 'error';
    damagedText = null;
  }
  try {
    storage().setItem(STORE, docText(doc));
    return null;
  } catch (e) {
    return e && e.name === 'QuotaExceededError' ? 'full' : 'error';
  }
}

// The page usually shows a toast of its own right after a change ("… eingetragen"); the failure
// is told after that, once for everything one action changed, so it is the message that stays.
let reportDue = false;
function reportNotSaved() {
  if (reportDue) return;
  reportDue = true;
  queueMicrotask(() => {
    reportDue = false;
    hooks.toast(NOT_SAVED);
  });
}

// A failed write keeps the in-memory document in force; the next save that
// succeeds writes everything again. While the shell says the disk cannot be
// written, the web view keeps what the page stores but may lose it at the end,
// so the user hears of it; once the disk can be written again, the document is
// stored once more so that nothing waits for the next change.
export function save() {
  const failed = writeDoc(S);
  if (!writable) unsaved = true;
  if (failed || !writable) reportNotSaved();
}

export function setWritable(ok) {
  writable = ok !== false;
  if (writable && unsaved) {
    unsaved = false;
    // The web view leaves out a write of the text it already holds, and what it holds may be just
    // what the disk refused. The same document with a blank after it (it reads the same, should
    // anything end between the two writes) first makes the real text a change again.
    storeSet(STORE, docText(S) + ' ');
    save();
  }
}

// The older document: only the six members that the migration reads.
function migrate(o) {
  const d = blank();
  const src = o && typeof o === 'object' && !Array.isArray(o) ? o : {};
  const parts = {
    diary: src.diary ?? {},
    weights: src.weights ?? [],
    custom: src.custom ?? [],
    credit: src.credit !== false,
  };
  if (src.train != null) parts.train = src.train;
  if (src.profile != null) parts.profile = src.profile;
  const doc = repairDoc(Object.assign(d, parts));
  if (doc.profile) {
    const p = doc.profile;
    p.startWeight = p.weight;
    p.target = p.goal === 'gain' ? p.weight + 5 : p.goal === 'lose' ? p.weight - 5 : p.weight;
  }
  return doc;
}

// Runs once at start, before the navigation and the first render.
export function load() {
  S = blank();
  loadNote = '';
  damagedText = null;
  let text;
  try {
    text = readRaw(STORE);
  } catch {
    return S;
  }
  if (text) {
    let o;
    try {
      o = JSON.parse(text);
    } catch {
      // What could still be repaired by hand must survive the new start's first save, which keeps
      // it under another key before it stores anything.
      damagedText = text;
      loadNote = DAMAGED_KEPT;
      return S;
    }
    S = repairDoc(o);
    return S;
  }
  let old;
  try {
    old = readRaw(OLD_STORE);
  } catch {
    return S;
  }
  if (!old) return S;
  let o;
  try {
    o = JSON.parse(old);
  } catch {
    return S;
  }
  // Nothing is written here: the first save() stores the migrated document.
  S = migrate(o);
  return S;
}

