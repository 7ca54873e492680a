// Small pure helpers and option tables shared by every part of the page.
// Nothing here keeps state; the clock is read through `Date` only, so tests
// can fix it with a mocked Date.

export const WD = ['Montag', 'Dienstag', 'Mittwoch', 'Donnerstag', 'Freitag', 'Samstag', 'Sonntag'];
export const WDS = ['Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa', 'So'];
export const MON = ['Januar', 'Februar', 'März', 'April', 'Mai', 'Juni', 'Juli', 'August',
  'September', 'Oktober', 'November', 'Dezember'];

// Option tables: rows of [stored value, German label] in display order.
export const MEALS = [
  ['frueh', 'Frühstück'],
  ['mittag', 'Mittagessen'],
  ['abend', 'Abendessen'],
  ['snack', 'Snacks'],
];

export const ACT = [
  [1.2, 'Kaum Bewegung – Büro, viel sitzen'],
  [1.375, 'Leicht aktiv – viel zu Fuß unterwegs'],
  [1.55, 'Aktiv – Job im Stehen oder Laufen'],
  [1.725, 'Sehr aktiv – körperliche Arbeit'],
];

export const FREQ = [
  [0, 'Gar nicht'],
  [1, '1–2× pro Woche'],
  [2, '3–4× pro Woche'],
  [3, '5× oder öfter'],
];

export const GOALS = [
  ['lose', 'Abnehmen'],
  ['keep', 'Gewicht halten'],
  ['gain', 'Muskeln aufbauen'],
  ['fit', 'Fitter werden'],
];

export const LIMITS = [
  ['k', 'Knie'],
  ['r', 'Rücken'],
  ['s', 'Schultern'],
];

// Activity name and its MET value (energy use as a multiple of rest).
export const ACTIVITIES = [
  ['Spazieren gehen', 3.5],
  ['Zügig gehen', 4.3],
  ['Joggen', 7],
  ['Schnell laufen', 9.8],
  ['Radfahren', 6.8],
  ['Schwimmen', 6],
  ['Wandern', 6],
  ['Fußball', 7],
  ['Basketball', 6.5],
  ['Tennis', 7.3],
  ['Tanzen', 5],
  ['Yoga', 2.5],
  ['Treppensteigen', 8],
  ['Kampfsport', 10],
  ['Gartenarbeit', 4],
  ['Krafttraining', 5],
];

// String() throws for objects whose toString/valueOf are data members
// (possible in parsed JSON); such values count as no text.
function text(x) {
  if (x == null) return '';
  try {
    return String(x);
  } catch {
    return '';
  }
}

function number(x) {
  try {
    return Number(x);
  } catch {
    return NaN;
  }
}

const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(x) {
  return text(x).replace(/[&<>"']/g, (c) => ESC[c]);
}

// German number text, built by hand so it never follows the system language.
// toFixed rounds the exact binary value half away from zero.
export function fmt(x, d = 0) {
  let n = x == null ? 0 : number(x);
  if (!Number.isFinite(n)) n = 0;
  let dec = Math.trunc(number(d));
  if (!Number.isFinite(dec) || dec < 0) dec = 0;
  if (dec > 20) dec = 20;
  const neg = n < 0;
  let s = Math.abs(n) < 1e21 ? Math.abs(n).toFixed(dec) : BigInt(Math.abs(n)).toString() + (dec ? '.' + '0'.repeat(dec) : '');
  let [int, frac] = s.split('.');
  int = int.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  s = frac ? int + ',' + frac : int;
  // A value that rounds to zero carries no sign.
  return neg && /[1-9]/.test(s) ? '-' + s : s;
}

// Reads typed numbers leniently: decimal comma or point, trailing text ignored.
export function num(x) {
  const v = parseFloat(text(x).replace(',', '.'));
  return Number.isFinite(v) ? v : 0;
}

export function r10(n) {
  return Math.round(n / 10) * 10;
}

export function pad(n) {
  const s = text(n);
  return s.length === 1 ? '0' + s : s;
}

export function clamp(v, a, b) {
  return Math.max(a, Math.min(b, v));
}

export function uid() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 7);
}

// ---- dates: keys are local calendar dates, YYYY-MM-DD ----

export function keyOf(d) {
  const y = d.getFullYear();
  const ys = y < 0 ? '-' + String(-y).padStart(4, '0') : String(y).padStart(4, '0');
  return ys + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate());
}

const KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

function keyDate(k, hour) {
  const m = KEY.exec(text(k));
  if (!m) return new Date(NaN);
  const d = new Date(2000, 0, 1, hour);
  // setFullYear keeps years below 100 literal (the Date constructor maps them to 19xx).
  d.setFullYear(+m[1], +m[2] - 1, +m[3]);
  return d;
}

export function parseKey(k) {
  return keyDate(k, 0);
}

// True for a well-formed key of a real calendar day (2025-02-30 is not one).
export function isKey(k) {
  if (typeof k !== 'string' || !KEY.test(k)) return false;
  const d = parseKey(k);
  return !Number.isNaN(d.getTime()) && keyOf(d) === k;
}

export function addDays(k, n) {
  // Counting from noon keeps a 23- or 25-hour day from shifting the date.
  const d = keyDate(k, 12);
  if (Number.isNaN(d.getTime())) return text(k);
  d.setDate(d.getDate() + Math.trunc(number(n) || 0));
  return keyOf(d);
}

export function todayKey() {
  return keyOf(new Date());
}

export function wdIndex(d) {
  return (d.getDay() + 6) % 7;
}

export function longDate(d) {
  return WD[wdIndex(d)] + ', ' + d.getDate() + '. ' + MON[d.getMonth()] + ' ' + d.getFullYear();
}

export function shortDate(d) {
  return d.getDate() + '. ' + MON[d.getMonth()] + ' ' + d.getFullYear();
}

export function fmtD(k) {
  const s = text(k);
  return s.slice(8, 10) + '.' + s.slice(5, 7) + '.';
}

export function validProfile(p) {
  if (!p || typeof p !== 'object') return false;
  const inRange = (v, a, b) => typeof v === 'number' && v >= a && v <= b;
  return inRange(p.age, 14, 100) && inRange(p.height, 120, 230) && inRange(p.weight, 30, 350);
}
