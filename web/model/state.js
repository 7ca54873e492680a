// The state document `S` and how it is stored.
//
// `S` is a live binding: importers always read the current document, and only
// this module may put a new one in place (`setState`, used by load, restore and
// reset). Everything else changes members of `S` and then calls `save()`.
//
// The in-memory document stays in force whatever storage does (storage.js); a
// document that could not be stored is told to the user, since everything
// changed since then is lost at the next start. A loaded document passes
// through repairDoc, which leaves documents of this page unchanged and mends
// anything else member by member. A stored text that is no JSON is the desktop
// shell's to keep (it copies it into the data folder before the page starts):
// the page begins blank and leaves the text as it is until the next save.
import { blank } from './blank.js';
import { repairDoc } from './repair.js';
import { docText } from './doc-text.js';
import { storeRead, storeWrite, storeWritable, reportNotSaved } from './storage.js';

export const STORE = 'quarnfit.v2';
export const OLD_STORE = 'quarnfit.v1';
export const PAGE_KEY = STORE + '.page';

export let S = blank();

export function setState(doc) {
  S = doc;
  return S;
}

// Stores `doc` whole under STORE. Returns null when it was written, else why
// not: 'full' when the storage quota refused it, 'error' for anything else
// (storage missing or unusable, a document that cannot be written).
export function writeDoc(doc) {
  let text;
  try {
    text = docText(doc);
  } catch {
    return 'error';
  }
  return storeWrite(STORE, text);
}

// A failed write keeps the in-memory document in force; the next save that
// succeeds writes everything again. While the shell says the disk cannot be
// written, the web view keeps what the page stores but may lose it at the end,
// so the user hears of it.
export function save() {
  if (writeDoc(S) || !storeWritable()) reportNotSaved();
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
    text = storeRead(STORE);
  } catch {
    return S;
  }
  if (text) {
    let o;
    try {
      o = JSON.parse(text);
    } catch {
      // Not the older document either: that one is read only while nothing is stored.
      return S;
    }
    S = repairDoc(o);
    return S;
  }
  let old;
  try {
    old = storeRead(OLD_STORE);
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
