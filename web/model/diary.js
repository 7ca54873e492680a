// Day records, the weight log and the operations that change them.
// Day records change only through setDay; every change ends in save().
import { S, save } from './state.js';
import { hooks } from './hooks.js';
import { ACTIVITIES, esc, r10, uid } from './util.js';
import { dayEmpty, isObj, put } from './repair.js';
import { dayChanged } from './doc-text.js';

const own = (o, k) => isObj(o) && Object.prototype.hasOwnProperty.call(o, k);
// Stored numbers are always finite: an overflow (only possible with absurd
// profile values from outside) is stored as 0 instead of becoming null in JSON.
const n0 = (x) => (typeof x === 'number' && Number.isFinite(x) ? x : 0);
const round1 = (x) => n0(Math.round(x * 10) / 10);

// A fresh record for the day with every field present. Its lists and its
// `sets` object are those of the stored record, so callers change the result
// and hand it back through setDay.
export function dayData(k) {
  const r = own(S.diary, k) && isObj(S.diary[k]) ? S.diary[k] : {};
  return {
    items: Array.isArray(r.items) ? r.items : [],
    water: n0(r.water),
    acts: Array.isArray(r.acts) ? r.acts : [],
    trained: Boolean(r.trained),
    burned: n0(r.burned),
    sets: isObj(r.sets) ? r.sets : {},
  };
}

// Stores the day, or drops it from the diary when it holds nothing
// (`burned` alone does not count).
export function setDay(k, d) {
  if (!isObj(S.diary)) S.diary = {};
  dayChanged(d);
  if (!isObj(d) || dayEmpty(d)) {
    if (own(S.diary, k)) delete S.diary[k];
  } else {
    put(S.diary, k, d);
  }
  save();
}

export function totals(k) {
  const t = { k: 0, p: 0, kh: 0, f: 0 };
  for (const it of dayData(k).items) {
    if (!isObj(it)) continue;
    t.k += n0(it.k);
    t.p += n0(it.p);
    t.kh += n0(it.kh);
    t.f += n0(it.f);
  }
  return t;
}

export function movedKcal(k) {
  const d = dayData(k);
  let sum = d.trained ? d.burned : 0;
  for (const a of d.acts) if (isObj(a)) sum += n0(a.kcal);
  return sum;
}

export function defaultMeal() {
  const h = new Date().getHours();
  if (h < 11) return 'frueh';
  if (h < 15) return 'mittag';
  if (h < 21) return 'abend';
  return 'snack';
}

// `food` holds its values per 100 g (a catalog food or an own food).
export function addFood(k, meal, food, g) {
  const d = dayData(k);
  const grams = n0(Number(g));
  const per = (x) => (n0(Number(x)) * grams) / 100;
  const item = {
    id: uid(),
    meal,
    n: food.n,
    g: n0(Math.round(grams)),
    k: n0(Math.round(per(food.k))),
    p: round1(per(food.p)),
    kh: round1(per(food.kh)),
    f: round1(per(food.f)),
  };
  d.items.push(item);
  setDay(k, d);
  return item;
}

export function metOf(type) {
  const row = ACTIVITIES.find((a) => a[0] === type);
  return row ? row[1] : 4;
}

// Needs a profile: the kcal follow from the body weight. Without one nothing
// is added and null is returned.
export function addAct(k, type, min) {
  if (!isObj(S.profile)) return null;
  const minutes = n0(Number(min));
  const entry = {
    id: uid(),
    type,
    min: minutes,
    kcal: n0(r10((metOf(type) * n0(S.profile.weight) * minutes) / 60)),
  };
  const d = dayData(k);
  d.acts.push(entry);
  setDay(k, d);
  hooks.toast(esc(type) + ' eingetragen');
  return entry;
}

function setsDone(d, name) {
  return own(d.sets, name) ? n0(d.sets[name]) : 0;
}

export function exDone(k, x) {
  if (!isObj(x)) return false;
  return setsDone(dayData(k), x.n) >= n0(x.sets);
}

export function dayProgress(k, plan) {
  const res = { done: 0, all: 0 };
  if (!isObj(plan) || plan.rest || !Array.isArray(plan.ex)) return res;
  const d = dayData(k);
  for (const x of plan.ex) {
    if (!isObj(x)) continue;
    const need = n0(x.sets);
    res.all += need;
    res.done += Math.min(need, setsDone(d, x.n));
  }
  return res;
}

// One entry per date; a date entered again moves to the end. The profile's
// weight follows the entry with the latest date.
export function addWeight(d, kg) {
  const v = Math.round(n0(Number(kg)) * 10) / 10;
  const list = Array.isArray(S.weights) ? S.weights.filter((e) => !(isObj(e) && e.d === d)) : [];
  list.push({ d, kg: v });
  S.weights = list;
  if (isObj(S.profile)) {
    let latest = null;
    for (const e of list) if (isObj(e) && typeof e.d === 'string' && (!latest || e.d > latest.d)) latest = e;
    S.profile.weight = latest.kg;
  }
  save();
}
