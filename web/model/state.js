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
import { blank } from './blank.js';
import { repairDoc } from './repair.js';
import { docText } from './doc-text.js';
import { hooks } from './hooks.js';

export const STORE = 'quarnfit.v2';
export const OLD_STORE = 'quarnfit.v1';
export const PAGE_KEY = STORE + '.page';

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

// Stores `doc` whole under STORE. Returns null when it was written, else why
// not: 'full' when the storage quota refused it, 'error' for anything else
// (storage missing or unusable, a document that cannot be written).
export function writeDoc(doc) {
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
// succeeds writes everything again.
export function save() {
  if (writeDoc(S)) reportNotSaved();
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
      // Left in storage untouched until the next save overwrites it.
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

