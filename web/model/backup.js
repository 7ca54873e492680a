// The backup file and the operations that replace the whole state document:
// export (text and file name), restore from a file's text, reset.
// The download, the file chooser and the confirmation prompt belong to the
// interface; it hands the chosen file's text to restoreText and calls
// resetAll after the user confirmed.
import { S, setState, writeDoc } from './state.js';
import { NOT_SAVED, storeWritable } from './storage.js';
import { blank } from './blank.js';
import { hooks } from './hooks.js';
import { todayKey } from './util.js';
import { isObj, repairDoc } from './repair.js';

export const BACKUP_TYPE = 'application/json';
export const NOT_A_BACKUP = 'Diese Datei ist keine Quarn-Fit-Sicherung.';
export const RESTORED = 'Daten geladen';
export const KEPT = 'Deine bisherigen Daten bleiben erhalten.';
export const TOO_LARGE = 'Die Datei ist zu groß zum Speichern. ' + KEPT;

export function backupName() {
  return 'Quarn Fit Daten ' + todayKey() + '.json';
}

// One blank of indentation per level, a blank after each colon, letters
// outside ASCII as they are.
export function exportText() {
  return JSON.stringify(S, null, 1);
}

// The container types a backup's known members must have; a file that breaks
// one of them is no backup of ours and is refused as a whole rather than
// replacing the user's data with defaults.
function shapeOk(o) {
  if (!isObj(o) || !o.diary || !isObj(o.diary)) return false;
  if (o.profile != null && !isObj(o.profile)) return false;
  if (o.train != null && !isObj(o.train)) return false;
  if (o.weights != null && !Array.isArray(o.weights)) return false;
  if (o.custom != null && !Array.isArray(o.custom)) return false;
  return true;
}

// The document a backup text stands for, or null when it is no backup.
// Fields inside the records are completed and repaired like a stored document.
export function parseBackup(text) {
  let o;
  try {
    o = JSON.parse(String(text));
  } catch {
    return null;
  }
  return shapeOk(o) ? repairDoc(o) : null;
}

// A whole new document takes the place of S only once it is stored: shown
// data that the next start would not bring back would be a lie, so a document
// that cannot be stored leaves S, the view and storage as they were.
function replaceState(doc) {
  if (!storeWritable()) return 'error';
  const failed = writeDoc(doc);
  if (!failed) setState(doc);
  return failed;
}

// Replaces S with the backup and reports like the profile page expects.
// Returns true when the file was taken.
export function restoreText(text) {
  const doc = parseBackup(text);
  if (!doc) {
    hooks.toast(NOT_A_BACKUP);
    return false;
  }
  const failed = replaceState(doc);
  if (failed) {
    hooks.toast(failed === 'full' ? TOO_LARGE : NOT_SAVED + ' ' + KEPT);
    return false;
  }
  hooks.go('heute');
  hooks.toast(RESTORED);
  return true;
}

// To be called after the user confirmed. The older document stays in
// storage; it is never migrated again because a current one now exists.
// Returns true when the data was reset.
export function resetAll() {
  if (replaceState(blank())) {
    hooks.toast(NOT_SAVED + ' ' + KEPT);
    return false;
  }
  hooks.resetWizard();
  hooks.render();
  return true;
}
