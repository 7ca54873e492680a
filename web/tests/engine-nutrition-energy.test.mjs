import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { calc, dayGoal, diffRate, bmi, bmiText, forecast } from '../engine/energy.js';
import { setState } from '../model/state.js';
import { useStorage } from '../model/storage.js';
import { blank } from '../model/blank.js';
import { setDay } from '../model/diary.js';
import { keyOf } from '../model/util.js';

useStorage({ getItem: () => null, setItem() {} });
beforeEach(() => setState(blank()));

const P = (sex, age, height, weight, activity, goal, rate = 0.5, target = 0) =>
  ({ sex, age, height, weight, waist: 0, activity, freq: 1, limits: [], goal, target, rate });

const NOW = new Date(2025, 2, 1, 9, 30); // Saturday morning, before summer time starts
const plusDays = (n) => new Date(2025, 2, 1 + n, 9, 30);

test('calc: five profiles, every field', () => {
  const cases = [
    [P('m', 30, 180, 80, 1.375, 'lose', 0.5, 75), { tdee: 2450, target: 1900, floored: false, prot: 160, fat: 59, carb: 182, water: 2750 }],
    [P('w', 60, 160, 55, 1.2, 'lose', 0.75, 52), { tdee: 1310, target: 1200, floored: true, prot: 110, fat: 37, carb: 107, water: 1750 }],
    [P('m', 70, 165, 60, 1.2, 'lose', 0.5, 55), { tdee: 1540, target: 1500, floored: true, prot: 120, fat: 47, carb: 149, water: 2000 }],
    [P('m', 25, 175, 70, 1.55, 'gain', 0.25, 75), { tdee: 2590, target: 2870, floored: false, prot: 126, fat: 89, carb: 391, water: 2250 }],
    [P('w', 35, 168, 72, 1.375, 'keep'), { tdee: 1970, target: 1970, floored: false, prot: 115, fat: 61, carb: 240, water: 2500 }],
  ];
  for (const [p, want] of cases) assert.deepEqual(calc(p), want, JSON.stringify(p));
});

test('calc: no profile gives null', () => {
  assert.equal(calc(null), null);
});

test('calc: floors, water clamps, carb floor, unknown sex', () => {
  // A man whose whole energy use lies below 1500 kcal still gets 1500.
  const old = P('m', 80, 160, 50, 1.2, 'lose', 0.5, 45);
  assert.equal(calc(old).tdee, 1330);
  assert.equal(calc(old).target, 1500);
  assert.equal(calc(old).floored, true);
  assert.equal(diffRate(old), 0.1);
  assert.equal(forecast(old, NOW).weeks, 50);

  // Resting energy 1784 as the limit: rounded to tens it lies below itself.
  const r = calc(P('m', 30, 180, 80.4, 1.2, 'lose', 0.75));
  assert.equal(r.target, 1780);
  assert.equal(r.floored, true);

  const heavy = calc(P('w', 100, 120, 350, 1.2, 'lose', 0.75));
  assert.deepEqual([heavy.target, heavy.prot, heavy.fat, heavy.carb], [3590, 700, 112, 0]);

  for (const [kg, ml] of [[40, 1500], [100, 3000], [80, 2750], [47.4, 1500], [50, 1750], [87, 2750], [90, 3000]]) {
    assert.equal(calc(P('m', 30, 180, kg, 1.2, 'keep')).water, ml, `water at ${kg} kg`);
  }

  const w = P('w', 35, 168, 72, 1.375, 'fit');
  assert.deepEqual(calc({ ...w, sex: 'x' }), calc(w));
  assert.deepEqual(calc({ ...w, sex: undefined }), calc(w));
  // "fit" keeps the energy use like "keep".
  assert.deepEqual(calc(w), calc({ ...w, goal: 'keep' }));
});

test('diffRate, bmi and bmiText', () => {
  assert.equal(diffRate(P('m', 30, 180, 80, 1.375, 'lose', 0.5, 75)), 0.5);
  assert.equal(diffRate(P('w', 60, 160, 55, 1.2, 'lose', 0.75, 52)), 0.1);
  assert.equal(diffRate(P('m', 25, 175, 70, 1.55, 'gain', 0.25, 75)), 0.25);
  assert.equal(bmi(P('m', 30, 180, 80, 1.375, 'lose')).toFixed(2), '24.69');
  assert.equal(bmi(P('w', 35, 168, 72, 1.375, 'keep')).toFixed(2), '25.51');
  const borders = [
    [18.49, 'Untergewicht'], [18.5, 'Normalgewicht'], [24.99, 'Normalgewicht'],
    [25, 'Übergewicht'], [29.99, 'Übergewicht'], [30, 'starkes Übergewicht'], [45, 'starkes Übergewicht'],
  ];
  for (const [b, t] of borders) assert.equal(bmiText(b), t, String(b));
});

test('forecast: weeks rounded up, date in whole calendar days at the time of day', () => {
  const cases = [
    [P('m', 30, 180, 80, 1.375, 'lose', 0.5, 75), 10, 70],
    [P('w', 60, 160, 55, 1.2, 'lose', 0.75, 52), 30, 210],
    [P('m', 70, 165, 60, 1.2, 'lose', 0.5, 55), 50, 350],
    [P('m', 25, 175, 70, 1.55, 'gain', 0.25, 75), 20, 140],
    // 5.1 kg at 0.5 kg a week: 10.2 weeks, 71.4 days.
    [P('m', 25, 175, 75, 1.55, 'gain', 0.5, 80.1), 11, 71],
  ];
  for (const [p, weeks, days] of cases) {
    const f = forecast(p, NOW);
    assert.equal(f.weeks, weeks, JSON.stringify(p));
    // Across the change to summer time the clock time stays 09:30.
    assert.deepEqual(f.date, plusDays(days));
    assert.equal(f.done, undefined);
  }
  assert.ok(Math.abs(forecast(cases[0][0], NOW).diff - 5) < 1e-9);
});

test('forecast: the effective loss is the smaller of planned and real', () => {
  // Planned 0.25 kg; the targets would give about 0.2545: the plan counts.
  assert.equal(forecast(P('m', 30, 180, 80, 1.375, 'lose', 0.25, 75), NOW).weeks, 20);
  // Planned 0.75 kg, but the target is raised to 1780: (2450 − 1780)·7/7700 ≈ 0.609 kg.
  const f = forecast(P('m', 30, 180, 80, 1.375, 'lose', 0.75, 75), NOW);
  assert.equal(f.weeks, 9);
  assert.deepEqual(f.date, plusDays(57));
});

test('forecast: done, none, and no endless gain', () => {
  const base = P('m', 30, 180, 80, 1.375, 'lose', 0.5, 75);
  assert.deepEqual(forecast({ ...base, weight: 75.04 }, NOW), { done: true });
  assert.deepEqual(forecast({ ...base, weight: 74 }, NOW), { done: true });
  assert.deepEqual(forecast({ ...base, goal: 'gain', target: 80.05 }, NOW), { done: true });
  assert.equal(forecast({ ...base, target: 0 }, NOW), null);
  assert.equal(forecast({ ...base, goal: 'keep' }, NOW), null);
  assert.equal(forecast({ ...base, goal: 'fit' }, NOW), null);
  assert.equal(forecast(null, NOW), null);
  for (const rate of [0, -0.25, undefined, 'x']) {
    assert.equal(forecast({ ...base, goal: 'gain', target: 85, rate }, NOW), null, `gain at rate ${rate}`);
  }
});

test('forecast: uses the real clock by default', () => {
  const f = forecast(P('m', 30, 180, 80, 1.375, 'lose', 0.5, 75));
  const want = new Date();
  want.setDate(want.getDate() + 70);
  assert.equal(keyOf(f.date), keyOf(want));
});

test('dayGoal adds the kcal moved only while credit is on', () => {
  const S = setState(blank());
  S.profile = P('m', 30, 180, 80, 1.375, 'lose', 0.5, 75);
  setDay('2025-03-03', { items: [], water: 0, acts: [{ id: 'a', type: 'Joggen', min: 30, kcal: 280 }], trained: true, burned: 330, sets: {} });
  assert.equal(dayGoal('2025-03-03'), 1900 + 280 + 330);
  assert.equal(dayGoal('2025-03-04'), 1900);
  S.credit = false;
  assert.equal(dayGoal('2025-03-03'), 1900);
  S.profile = null;
  assert.equal(dayGoal('2025-03-03'), 0);
});
