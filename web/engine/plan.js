// Weekly training plan. The week is a pure function of the training settings and the profile's goal
// and complaints; it is rebuilt on every call and never stored, so a settings change reshapes every
// date at once.
import { S } from '../model/state.js';
import { blankProfile } from '../model/blank.js';
import { r10, clamp, parseKey, wdIndex } from '../model/util.js';
import { EXERCISES } from './exercises.js';

// Days per week → weekday indices of the training days (Monday 0). Sunday always rests.
export const SCHEDULE = {
  2: [0, 3],
  3: [0, 2, 4],
  4: [0, 1, 3, 4],
  5: [0, 1, 2, 4, 5],
  6: [0, 1, 2, 3, 4, 5],
};

// Days per week → template key of each training day, in weekday order.
export const SPLIT = {
  2: ['A', 'B'],
  3: ['A', 'B', 'A'],
  4: ['U', 'L', 'U', 'L'],
  5: ['P', 'Z', 'B2', 'U', 'L'],
  6: ['P', 'Z', 'B2', 'P', 'Z', 'B2'],
};

export const TPL = {
  A: { name: 'Ganzkörper A', slots: ['squat', 'pushH', 'pullV', 'hinge', 'pushV', 'core', 'biceps', 'triceps'] },
  B: { name: 'Ganzkörper B', slots: ['hinge', 'pullH', 'pushIncline', 'lunge', 'lateral', 'core', 'rear', 'calf'] },
  U: { name: 'Oberkörper', slots: ['pushH', 'pullH', 'pushV', 'pullV', 'lateral', 'biceps', 'triceps', 'core'] },
  L: { name: 'Unterkörper', slots: ['squat', 'hinge', 'lunge', 'legacc', 'calf', 'core', 'legacc', 'core'] },
  P: { name: 'Push · Brust, Schultern, Trizeps', slots: ['pushH', 'pushV', 'pushIncline', 'lateral', 'triceps', 'triceps', 'core'] },
  Z: { name: 'Pull · Rücken, Bizeps', slots: ['pullV', 'pullH', 'rear', 'biceps', 'biceps', 'core', 'pullH'] },
  B2: { name: 'Beine & Bauch', slots: ['squat', 'hinge', 'lunge', 'legacc', 'calf', 'core', 'legacc'] },
};

// Minutes per training → strength exercises per training, and → minutes of the cardio finisher.
export const COUNT = { 30: 4, 45: 5, 60: 6, 90: 7 };
export const CARDIO = { 30: 10, 45: 15, 60: 20, 90: 25 };

// Own keys only, so a stray value such as "constructor" falls back like any unknown one.
const lookup = (table, key, fallback) => (Object.prototype.hasOwnProperty.call(table, key) ? table[key] : fallback);

const withFinisher = (goal) => goal === 'lose' || goal === 'fit';

// Catalogue rows that may fill a slot, in catalogue order. When the user's level has none, the
// level test is dropped so a harder exercise stands in rather than leaving the slot empty.
export function candidates(slot, place, level, limits) {
  const allowed = (r) => !(r.x && limits.some((c) => r.x.includes(c)));
  const fits = (r) => r.s === slot && r.e.includes(place) && allowed(r);
  const first = EXERCISES.filter((r) => fits(r) && r.l <= level);
  return first.length ? first : EXERCISES.filter(fits);
}

// Seeded cyclic walk: the start depends on seed, occurrence and slot counter; the first row whose
// name is not yet used that day wins. Returns null when there is nothing left to choose.
export function pick(list, seed, occ, k, used) {
  const n = list.length;
  if (!n) return null;
  const start = (((seed * 7 + occ * 3 + k * 5) % n) + n) % n;
  for (let i = 0; i < n; i++) {
    const r = list[(start + i) % n];
    if (!used.has(r.n)) return r;
  }
  return null;
}

// Sets, reps and rest of a strength exercise; k is its position among the day's chosen exercises.
export function dose(goal, level, k, timed) {
  if (withFinisher(goal)) {
    return { sets: 3, reps: timed ? '30–40 s' : '12–15 Wdh.', rest: '45–60 s Pause', sec: 50 };
  }
  if (goal === 'gain') {
    if (k < 2 && level >= 2) return { sets: 4, reps: timed ? '40–60 s' : '6–8 Wdh.', rest: '2 Min. Pause', sec: 120 };
    if (k < 2) return { sets: 3, reps: timed ? '40–60 s' : '8–12 Wdh.', rest: '2 Min. Pause', sec: 120 };
    return { sets: 3, reps: timed ? '40–60 s' : '8–12 Wdh.', rest: '90 s Pause', sec: 90 };
  }
  return { sets: 3, reps: timed ? '40–60 s' : '10–12 Wdh.', rest: '60–90 s Pause', sec: 75 };
}

function restDay(goal) {
  return withFinisher(goal)
    ? { rest: true, name: 'Aktive Erholung', text: '30–45 Min. zügig spazieren gehen' }
    : { rest: true, name: 'Erholung', text: 'Pause – Muskeln wachsen in der Erholung' };
}

// The week, Monday (index 0) to Sunday (index 6).
export function buildPlan() {
  const t = S.train;
  const p = S.profile || blankProfile();
  const goal = p.goal;
  const limits = p.limits || [];
  const days = clamp(Math.trunc(Number(t.days)) || 0, 2, 6);
  const cnt = lookup(COUNT, t.minutes, 5);
  const n = goal === 'lose' ? Math.max(4, cnt - 1) : cnt;
  const sched = SCHEDULE[days];
  const occurrences = {};
  const week = [];

  for (let wd = 0; wd < 7; wd++) {
    const idx = sched.indexOf(wd);
    if (idx < 0) {
      week.push(restDay(goal));
      continue;
    }
    const type = SPLIT[days][idx];
    const o = occurrences[type] || 0;
    occurrences[type] = o + 1;

    const used = new Set();
    const ex = [];
    // k counts every slot tried, dropped ones included, so it keeps varying the walk's start;
    // the dose instead follows the position in the list, so the heavy sets land on the first two.
    let k = 0;
    for (const slot of TPL[type].slots) {
      if (ex.length >= n) break;
      const r = pick(candidates(slot, t.place, t.level, limits), t.seed, o, k, used);
      k++;
      if (!r) continue;
      used.add(r.n);
      ex.push({ n: r.n, h: r.h, a: r.a, s: r.s, ...dose(goal, t.level, ex.length, !!r.t) });
    }

    if (withFinisher(goal)) {
      const r = pick(candidates('cardio', t.place, t.level, limits), t.seed, o + wd, 0, new Set());
      if (r) {
        ex.push({
          n: r.n, h: r.h, a: r.a, s: 'cardio', sets: 1,
          reps: `${lookup(CARDIO, t.minutes, 15)} Min. locker`, rest: '', sec: 0, cardio: true,
        });
      }
    }

    week.push({ rest: false, type, name: TPL[type].name, ex });
  }
  return week;
}

// The plan day of a date key: today's week at that weekday, also for past dates.
export function planFor(k) {
  return buildPlan()[wdIndex(parseKey(k))];
}

// Kcal of one training at 5.5 MET; 0 before the setup has made a profile.
export function sessionKcal() {
  if (!S.profile) return 0;
  return r10(S.profile.weight * S.train.minutes / 60 * 5.5);
}

// Starting level from the sport frequency code: rarely or never → 1, 3–4× → 2, 5× or more → 3.
export function freqLevel(f) {
  const n = Number(f);
  if (n >= 3) return 3;
  if (n === 2) return 2;
  return 1;
}

export function restSecs(x) {
  return x.sec || 0;
}
