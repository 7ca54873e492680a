// The state document `S` and its storage.
//
// `S` is a live binding: importers always read the current document, and only
// this module may put a new one in place (`setState`, used by load, restore and
// reset). Everything else changes members of `S` and then calls `save()`.
//
// Storage is the page's localStorage unless `useStorage` hands in another one
// (tests use an in-memory stand-in). Every access is guarded: failures are
// swallowed and the in-memory document stays in force. A loaded document
// passes through repairDoc, which leaves documents of this page unchanged and
// mends anything else member by member.
import { blank } from './blank.js';
import { repairDoc } from './repair.js';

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

export function save() {
  try {
    storage().setItem(STORE, JSON.stringify(S));
  } catch {
    // Storage full or unavailable: keep working in memory, the next save writes everything again.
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

