import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as state from '../model/state.js';
import { STORE } from '../model/state.js';
import { NOT_SAVED } from '../model/storage.js';
import { blankProfile } from '../model/blank.js';
import {
  dayData, setDay, totals, movedKcal, defaultMeal, addFood, addAct, exDone, dayProgress, addWeight,
} from '../model/diary.js';
import { freshModel } from './helpers/model.mjs';

const K = '2025-03-07';
let st;
let toasts;

beforeEach((t) => {
  ({ st, toasts } = freshModel(t));
  state.S.profile = blankProfile();
});

const stored = () => JSON.parse(st.map.get(STORE));

test('dayData gives defaults and shares the stored lists', () => {
  assert.deepEqual(dayData(K), { items: [], water: 0, acts: [], trained: false, burned: 0, sets: {} });
  state.S.diary[K] = { items: [{ id: 'x', k: 10 }], trained: 1 };
  const d = dayData(K);
  assert.equal(d.trained, true);
  assert.equal(d.items, state.S.diary[K].items);
  assert.equal(d.water, 0);
  assert.deepEqual(dayData('constructor'), dayData('2000-01-01'));
});

test('setDay stores, removes empty days and saves', () => {
  const d = dayData(K);
  d.items.push({ id: 'a', meal: 'frueh', n: 'Apfel', g: 100, k: 52, p: 0.3, kh: 14, f: 0.2 });
  setDay(K, d);
  assert.ok(K in stored().diary);
  const e = dayData(K);
  e.items.splice(0, 1);
  e.burned = 300; // burned alone does not keep a day
  setDay(K, e);
  assert.equal(K in state.S.diary, false);
  assert.equal(K in stored().diary, false);
  assert.deepEqual(dayData(K), { items: [], water: 0, acts: [], trained: false, burned: 0, sets: {} });

  const keepers = [{ sets: { Kniebeuge: 1 } }, { trained: true }, { water: 1 }, { acts: [{ kcal: 10 }] }];
  for (const over of keepers) {
    setDay(K, { ...dayData('1999-01-01'), ...over });
    assert.ok(K in state.S.diary, JSON.stringify(over));
    setDay(K, dayData('1999-01-01'));
  }
});

test('setDay under a prototype key stays an own entry', () => {
  setDay('__proto__', { ...dayData(K), water: 2 });
  assert.equal(Object.getPrototypeOf(state.S.diary), Object.prototype);
  assert.equal({}.water, undefined);
});

test('addFood scales per 100 g and rounds', () => {
  const oats = { n: 'Haferflocken', k: 370, p: 13.5, kh: 59, f: 7 };
  const skyr = { n: 'Skyr', k: 63, p: 11, kh: 4, f: 0.2 };
  const cases = [
    [oats, 60, { n: 'Haferflocken', g: 60, k: 222, p: 8.1, kh: 35.4, f: 4.2 }],
    [skyr, 250, { n: 'Skyr', g: 250, k: 158, p: 27.5, kh: 10, f: 0.5 }],
    [oats, 0.4, { n: 'Haferflocken', g: 0, k: 1, p: 0.1, kh: 0.2, f: 0 }],
  ];
  for (const [food, g, want] of cases) {
    const item = addFood(K, 'mittag', food, g);
    assert.match(item.id, /^[0-9a-z]+$/);
    assert.deepEqual(Object.keys(item), ['id', 'meal', 'n', 'g', 'k', 'p', 'kh', 'f']);
    assert.deepEqual({ ...item, id: undefined, meal: undefined }, { ...want, id: undefined, meal: undefined });
    assert.equal(item.meal, 'mittag');
  }
  assert.equal(stored().diary[K].items.length, 3);
  const t = totals(K);
  assert.equal(t.k, 222 + 158 + 1);
  assert.ok(Math.abs(t.p - (8.1 + 27.5 + 0.1)) < 1e-9);
});

test('addAct kcal from MET, weight and minutes', () => {
  const cases = [
    [80, 'Joggen', 30, 280],
    [80, 'Spazieren gehen', 30, 140],
    [80, 'Spazieren gehen', 45, 210],
    [70, 'Unbekannter Sport', 60, 280],
  ];
  for (const [kg, type, min, kcal] of cases) {
    state.S.profile.weight = kg;
    const e = addAct(K, type, min);
    assert.deepEqual({ type: e.type, min: e.min, kcal: e.kcal }, { type, min, kcal });
    assert.deepEqual(Object.keys(e), ['id', 'type', 'min', 'kcal']);
  }
  assert.equal(dayData(K).acts.length, 4);
  assert.deepEqual(toasts.slice(0, 1), ['Joggen eingetragen']);
  addAct(K, '<b>Tanz</b>', 10);
  assert.equal(toasts.at(-1), '&lt;b&gt;Tanz&lt;/b&gt; eingetragen');
  state.S.profile = null;
  assert.equal(addAct(K, 'Joggen', 30), null);
});

test('movedKcal counts burned only when trained', () => {
  setDay(K, { ...dayData(K), burned: 300, trained: false, acts: [{ id: 'a', type: 'Yoga', min: 30, kcal: 100 }] });
  assert.equal(movedKcal(K), 100);
  setDay(K, { ...dayData(K), trained: true });
  assert.equal(movedKcal(K), 400);
  assert.equal(movedKcal('2000-01-01'), 0);
});

test('defaultMeal by the hour', (t) => {
  const cases = [[0, 'frueh'], [10, 'frueh'], [11, 'mittag'], [14, 'mittag'], [15, 'abend'], [20, 'abend'], [21, 'snack'], [23, 'snack']];
  for (const [h, meal] of cases) {
    t.mock.timers.setTime(new Date(2025, 2, 7, h, 59).getTime());
    assert.equal(defaultMeal(), meal, String(h));
  }
});

test('exDone and dayProgress cap the counted sets', () => {
  setDay(K, { ...dayData(K), sets: { 'Bankdrücken': 4, Rudern: 1 } });
  const plan = { rest: false, ex: [{ n: 'Bankdrücken', sets: 3 }, { n: 'Rudern', sets: 3 }, { n: 'Plank', sets: 1, cardio: true }] };
  assert.equal(exDone(K, plan.ex[0]), true);
  assert.equal(exDone(K, plan.ex[1]), false);
  assert.equal(exDone(K, { n: 'constructor', sets: 1 }), false);
  assert.deepEqual(dayProgress(K, plan), { done: 4, all: 7 });
  assert.deepEqual(dayProgress(K, { rest: true }), { done: 0, all: 0 });
  assert.deepEqual(dayProgress(K, undefined), { done: 0, all: 0 });
  assert.deepEqual(dayProgress(K, null), { done: 0, all: 0 });
});

test('addWeight rounds to 0.1, one entry per date, profile follows the newest date', () => {
  addWeight(K, 80.4);
  addWeight('2025-03-02', 79.96);
  assert.deepEqual(state.S.weights, [{ d: K, kg: 80.4 }, { d: '2025-03-02', kg: 80 }]);
  assert.equal(state.S.profile.weight, 80.4);

  addWeight(K, 82.45);
  assert.deepEqual(state.S.weights, [{ d: '2025-03-02', kg: 80 }, { d: K, kg: 82.5 }]);
  assert.equal(state.S.profile.weight, 82.5);
  addWeight(K, 82.449);
  assert.deepEqual(state.S.weights.at(-1), { d: K, kg: 82.4 });
  assert.equal(state.S.weights.length, 2);
  assert.deepEqual(stored().weights, state.S.weights);
  assert.equal(stored().profile.weight, 82.4);
});

test('a change that cannot be stored stays in memory and is told once, after the change’s own message', async () => {
  const settle = () => new Promise((ok) => setImmediate(ok));
  st.failWrite = true;
  addAct(K, 'Joggen', 30);
  addWeight(K, 81);
  assert.deepEqual(toasts, ['Joggen eingetragen']);
  await settle();
  assert.deepEqual(toasts, ['Joggen eingetragen', NOT_SAVED]);
  assert.equal(dayData(K).acts.length, 1);
  assert.equal(st.map.has(STORE), false);

  st.failWrite = false;
  addFood(K, 'frueh', { n: 'Apfel', k: 52, p: 0.3, kh: 14, f: 0.2 }, 100);
  await settle();
  assert.equal(toasts.length, 2);
  assert.equal(st.map.get(STORE), JSON.stringify(state.S));
  assert.equal(stored().diary[K].acts[0].type, 'Joggen');
  assert.equal(stored().profile.weight, 81);
});
