// Makes a parsed state document safe for every view.
//
// A document this page wrote passes through unchanged. Anything else is
// repaired member by member: what is usable stays, the rest takes its default,
// so that no stored or restored document can leave a state the views cannot
// draw. Records are rebuilt as fresh objects, and keys that could reach an
// object prototype ("__proto__", "constructor", "prototype") are dropped, so
// hostile keys in a file never become prototypes.
import { isKey } from './util.js';
import { blank, blankProfile, defaultTrain } from './blank.js';

const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
const BAD_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

export function isObj(x) {
  return x !== null && typeof x === 'object' && !Array.isArray(x);
}

// Defines an own data property, so even "__proto__" stays a plain key.
export function put(o, k, v) {
  Object.defineProperty(o, k, { value: v, writable: true, enumerable: true, configurable: true });
}

// Members the page does not know are carried along as they are, but only when
// their nesting stays shallow enough to be written again: JSON.parse accepts
// far deeper nesting than JSON.stringify can write, and a member that cannot
// be written would make every later save fail silently.
const MAX_DEPTH = 100;

export function shallowEnough(v) {
  const stack = [[v, 0]];
  while (stack.length) {
    const [x, depth] = stack.pop();
    if (x === null || typeof x !== 'object') continue;
    if (depth >= MAX_DEPTH) return false;
    for (const k of Object.keys(x)) stack.push([x[k], depth + 1]);
  }
  return true;
}

function carry(out, src) {
  for (const k of Object.keys(src)) {
    if (!own(out, k) && !BAD_KEYS.has(k) && shallowEnough(src[k])) put(out, k, src[k]);
  }
}

const NUMERIC = /^\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)(e[+-]?\d+)?\s*$/i;

// A finite number, also from text that is nothing but a number; else undefined.
export function toNum(x) {
  if (typeof x === 'number') return Number.isFinite(x) ? x : undefined;
  if (typeof x === 'string' && NUMERIC.test(x)) {
    const v = Number(x.trim().replace(',', '.'));
    return Number.isFinite(v) ? v : undefined;
  }
  return undefined;
}

function numOr(x, def, min = -Infinity, max = Infinity) {
  const v = toNum(x);
  return v === undefined || v < min || v > max ? def : v;
}

function intIn(x, def, min, max) {
  const v = toNum(x);
  return v === undefined || !Number.isInteger(v) || v < min || v > max ? def : v;
}

function oneOf(x, def, values) {
  const v = typeof x === 'string' ? x : toNum(x);
  return values.includes(v) ? v : def;
}

function str(x, def) {
  return typeof x === 'string' ? x : def;
}

export function repairTrain(t) {
  const d = defaultTrain();
  if (!isObj(t)) return d;
  return {
    level: intIn(t.level, d.level, 1, 3),
    days: intIn(t.days, d.days, 2, 6),
    place: oneOf(t.place, d.place, ['g', 'k', 'b']),
    minutes: oneOf(t.minutes, d.minutes, [30, 45, 60, 90]),
    seed: intIn(t.seed, d.seed, 0, 996),
  };
}

// Unknown profile fields travel along behind the known ones.
export function repairProfile(p) {
  if (!isObj(p)) return null;
  const d = blankProfile();
  const out = {
    sex: str(p.sex, d.sex),
    age: numOr(p.age, d.age),
    height: numOr(p.height, d.height),
    weight: numOr(p.weight, d.weight),
    waist: numOr(p.waist, d.waist),
    activity: numOr(p.activity, d.activity),
    freq: intIn(p.freq, d.freq, 0, 3),
    limits: Array.isArray(p.limits)
      ? p.limits.filter((c, i, a) => typeof c === 'string' && a.indexOf(c) === i)
      : d.limits,
    goal: str(p.goal, d.goal),
    target: numOr(p.target, d.target),
    rate: numOr(p.rate, d.rate),
    startWeight: numOr(p.startWeight, d.startWeight),
    startDate: str(p.startDate, d.startDate),
  };
  carry(out, p);
  return out;
}

function repairItem(it) {
  if (!isObj(it)) return null;
  return {
    id: str(it.id, '') || uidLike(),
    meal: str(it.meal, 'snack'),
    n: typeof it.n === 'string' ? it.n : typeof it.n === 'number' ? String(it.n) : '',
    g: numOr(it.g, 0),
    k: numOr(it.k, 0),
    p: numOr(it.p, 0),
    kh: numOr(it.kh, 0),
    f: numOr(it.f, 0),
  };
}

function repairAct(a) {
  if (!isObj(a)) return null;
  return {
    id: str(a.id, '') || uidLike(),
    type: typeof a.type === 'string' ? a.type : typeof a.type === 'number' ? String(a.type) : '',
    min: numOr(a.min, 0, 0),
    kcal: numOr(a.kcal, 0, 0),
  };
}

// Ids only need to be distinct within a list; a repaired record without one
// gets a new one from the clock and a counter.
let seq = 0;
function uidLike() {
  seq += 1;
  return 'r' + Date.now().toString(36) + seq.toString(36);
}

export function repairDay(r) {
  if (!isObj(r)) return null;
  const sets = {};
  if (isObj(r.sets)) {
    for (const k of Object.keys(r.sets)) {
      if (BAD_KEYS.has(k)) continue;
      const c = toNum(r.sets[k]);
      if (c !== undefined && c >= 1) put(sets, k, Math.min(Math.round(c), 1000));
    }
  }
  const day = {
    items: Array.isArray(r.items) ? r.items.map(repairItem).filter(Boolean) : [],
    water: Math.min(Math.max(Math.round(numOr(r.water, 0, 0)), 0), 30),
    acts: Array.isArray(r.acts) ? r.acts.map(repairAct).filter(Boolean) : [],
    trained: Boolean(r.trained),
    burned: numOr(r.burned, 0, 0),
    sets,
  };
  return day;
}

export function repairDiary(x) {
  const out = {};
  if (!isObj(x)) return out;
  for (const k of Object.keys(x)) {
    if (!isKey(k)) continue;
    const day = repairDay(x[k]);
    if (day && !dayEmpty(day)) put(out, k, day);
  }
  return out;
}

export function dayEmpty(d) {
  return (
    !(Array.isArray(d.items) && d.items.length) &&
    !d.trained &&
    !d.water &&
    !(Array.isArray(d.acts) && d.acts.length) &&
    !(isObj(d.sets) && Object.keys(d.sets).length)
  );
}

export function repairWeights(x) {
  if (!Array.isArray(x)) return [];
  const out = [];
  for (const e of x) {
    if (!isObj(e) || !isKey(e.d)) continue;
    const kg = toNum(e.kg);
    if (kg === undefined || kg <= 0) continue;
    // At most one entry per date: a later one wins and keeps its place.
    const at = out.findIndex((w) => w.d === e.d);
    if (at >= 0) out.splice(at, 1);
    out.push({ d: e.d, kg });
  }
  return out;
}

function repairCustom(c) {
  if (!isObj(c) || typeof c.n !== 'string' || !c.n.trim()) return null;
  const k = toNum(c.k);
  if (k === undefined || k <= 0) return null;
  return {
    id: str(c.id, '') || uidLike(),
    n: c.n,
    c: str(c.c, 'Eigene'),
    k,
    p: numOr(c.p, 0),
    kh: numOr(c.kh, 0),
    f: numOr(c.f, 0),
    pl: str(c.pl, '') || 'Portion',
    pg: numOr(c.pg, 100) || 100,
  };
}

export function repairCustomList(x) {
  return Array.isArray(x) ? x.map(repairCustom).filter(Boolean) : [];
}

// A new document from any parsed value: the defaults of blank() with every
// usable member of `o` over them, unknown members behind `credit`.
export function repairDoc(o) {
  const doc = blank();
  if (!isObj(o)) return doc;
  doc.profile = o.profile == null ? null : repairProfile(o.profile);
  doc.train = repairTrain(o.train);
  doc.diary = repairDiary(o.diary);
  doc.weights = repairWeights(o.weights);
  doc.custom = repairCustomList(o.custom);
  doc.credit = o.credit !== false;
  carry(doc, o);
  return doc;
}

