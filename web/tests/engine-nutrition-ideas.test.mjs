import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { IDEAS, MEAL_SHARE, ideaRot, ideaKcal, suggestIdea, applyIdea, ideaText } from '../engine/ideas.js';
import { S, setState } from '../model/state.js';
import { useStorage } from '../model/storage.js';
import { blank } from '../model/blank.js';
import { dayData } from '../model/diary.js';

useStorage({ getItem: () => null, setItem() {} });
beforeEach(() => {
  setState(blank());
  for (const m of Object.keys(ideaRot)) delete ideaRot[m];
});

const K = '2025-03-03';
const byName = (n) => IDEAS.find((x) => x.n === n);
const ranking = (m, budget) => {
  const out = [];
  for (let i = 0; i < IDEAS.filter((x) => x.m === m).length; i++) {
    ideaRot[m] = i;
    out.push(suggestIdea(m, budget));
  }
  delete ideaRot[m];
  return out;
};

test('IDEAS: five per meal, ingredients from the catalog, the kcal and protein the nutrition page shows', () => {
  const want = [
    ['frueh', 'Porridge mit Banane & Beeren', 461, 17], ['frueh', 'Skyr-Bowl', 384, 34],
    ['frueh', 'Rührei mit Vollkornbrot', 517, 31], ['frueh', 'Vollkornbrot mit Hüttenkäse', 382, 26],
    ['frueh', 'Quark mit Apfel & Mandeln', 369, 35], ['mittag', 'Hähnchen, Reis & Brokkoli', 548, 47],
    ['mittag', 'Vollkornnudeln Bolognese', 630, 42], ['mittag', 'Lachs mit Süßkartoffel & Spinat', 497, 33],
    ['mittag', 'Linsen-Reis-Pfanne (vegetarisch)', 558, 24], ['mittag', 'Thunfisch-Quinoa-Bowl', 468, 44],
    ['abend', 'Pute mit Kartoffeln & Bohnen', 409, 45], ['abend', 'Kabeljau mit Reis & Zucchini', 446, 34],
    ['abend', 'Brot mit Ei & Feta', 504, 29], ['abend', 'Garnelen-Couscous', 333, 34],
    ['abend', 'Caprese mit Brot', 531, 29], ['snack', 'Skyr mit Beeren', 137, 17],
    ['snack', 'Apfel & Mandeln', 201, 5], ['snack', 'Proteinriegel', 167, 15],
    ['snack', 'Hüttenkäse', 200, 25], ['snack', 'Banane & Erdnussbutter', 203, 5],
  ];
  assert.deepEqual(IDEAS.map((x) => {
    const c = ideaKcal(x);
    return [x.m, x.n, Math.round(c.k), Math.round(c.p)];
  }), want);
  assert.deepEqual(MEAL_SHARE, { frueh: 0.25, mittag: 0.35, abend: 0.3 });
  assert.deepEqual(ideaKcal(byName('Proteinriegel'), 0.75), { k: 124.875, p: 11.1375 });
});

test('suggestIdea: the breakfast ranking at 522.5 kcal', () => {
  const budget = 1900 * 0.25 * 1.1;
  const got = ranking('frueh', budget).map(({ x, f, score }) => [x.n, +f.toFixed(4), +score.toFixed(1)]);
  assert.deepEqual(got, [
    ['Skyr-Bowl', 1.3607, -92.5],
    ['Quark mit Apfel & Mandeln', 1.4, -90.4],
    ['Vollkornbrot mit Hüttenkäse', 1.3678, -72.1],
    ['Rührei mit Vollkornbrot', 1.0106, -63.5],
    ['Porridge mit Banane & Beeren', 1.1329, -38.1],
  ]);
  assert.equal(ideaKcal(byName('Quark mit Apfel & Mandeln'), 1.4).k.toFixed(1), '515.9');

  const first = suggestIdea('frueh', budget);
  assert.equal(first.x.n, 'Skyr-Bowl');
  assert.equal(ideaText(first.x, first.f), 'Skyr 340 g · Haferflocken 55 g · Erdbeeren 205 g · Honig 15 g');
  applyIdea(K, 'frueh', first.x, first.f);
  assert.deepEqual(dayData(K).items.map((it) => [it.meal, it.n, it.g, it.k, it.p]), [
    ['frueh', 'Skyr', 340, 214, 37.4],
    ['frueh', 'Haferflocken', 55, 204, 7.4],
    ['frueh', 'Erdbeeren', 205, 66, 1.4],
    ['frueh', 'Honig', 15, 46, 0.1],
  ]);
  assert.equal(new Set(dayData(K).items.map((it) => it.id)).size, 4);
});

test('suggestIdea: "Andere Idee" walks down the ranking and wraps', () => {
  const budget = 522.5;
  const names = [];
  for (const rot of [1, 4, 5, 6, 10, 1001]) {
    ideaRot.frueh = rot;
    names.push(suggestIdea('frueh', budget).x.n);
  }
  assert.deepEqual(names, ['Quark mit Apfel & Mandeln', 'Porridge mit Banane & Beeren', 'Skyr-Bowl',
    'Quark mit Apfel & Mandeln', 'Skyr-Bowl', 'Quark mit Apfel & Mandeln']);
  ideaRot.frueh = 1;
  const q = suggestIdea('frueh', budget);
  assert.equal(q.f, 1.4);
  assert.equal(ideaText(q.x, q.f), 'Magerquark 350 g · Apfel 210 g · Mandeln 30 g');
  // Rotation of one meal leaves the others alone.
  assert.equal(suggestIdea('snack', 120).x.n, 'Skyr mit Beeren');
});

test('suggestIdea: small snack budget, large dinner budget, unknown meal', () => {
  const snack = ranking('snack', 120);
  assert.deepEqual(snack.slice(0, 3).map(({ x, f }) => [x.n, +f.toFixed(4), ideaText(x, f)]), [
    ['Skyr mit Beeren', 0.8791, 'Skyr 130 g · Blaubeeren 90 g'],
    ['Proteinriegel', 0.75, 'Proteinriegel 35 g'],
    ['Hüttenkäse', 0.75, 'Hüttenkäse 150 g'],
  ]);
  const dinner = ranking('abend', 627);
  assert.equal(dinner.at(-1).x.n, 'Garnelen-Couscous');
  assert.equal(dinner.at(-1).f, 1.4);
  assert.equal(ideaKcal(dinner.at(-1).x, 1.4).k.toFixed(1), '466.2');
  assert.equal(suggestIdea('brunch', 500), undefined);
});

test('the smallest amount stays 5 g in the line and in the diary', () => {
  const caprese = byName('Caprese mit Brot');
  assert.equal(ideaText(caprese, 0.75), 'Mozzarella 95 g · Tomate 150 g · Vollkornbrot 45 g · Olivenöl 5 g');
  applyIdea(K, 'abend', caprese, 0.75);
  const oil = dayData(K).items.find((it) => it.n === 'Olivenöl');
  assert.deepEqual([oil.meal, oil.g, oil.k], ['abend', 5, 44]);
});

test('ideaText shortens bracketed names, escapes, and lists foods not found', () => {
  assert.equal(ideaText(byName('Thunfisch-Quinoa-Bowl'), 1),
    'Thunfisch 140 g · Quinoa 150 g · Blattsalat 100 g · Avocado 75 g');
  const odd = { m: 'snack', n: 'Test', i: [['Käse <b>', 50], ['A (b) c', 10], ['Skyr', 100]] };
  assert.equal(ideaText(odd, 1), 'Käse &lt;b&gt; 50 g · A (b) c 10 g · Skyr 100 g');
  assert.deepEqual(ideaKcal(odd), { k: 63, p: 11 });
  applyIdea(K, 'snack', odd, 1);
  assert.deepEqual(dayData(K).items.map((it) => it.n), ['Skyr']);
});

test('an own food named like an ingredient changes kcal, ranking and what is entered', () => {
  const before = ideaKcal(byName('Skyr-Bowl')).k;
  S.custom = [{ id: 'o1', n: 'Skyr', c: 'Eigene', k: 80, p: 10, kh: 5, f: 2, pl: 'Becher', pg: 150 }];
  assert.equal(ideaKcal(byName('Skyr-Bowl')).k - before, 250 * 0.17);
  const first = suggestIdea('frueh', 522.5);
  assert.notEqual(first.x.n, 'Skyr-Bowl');
  applyIdea(K, 'snack', byName('Skyr mit Beeren'), 1);
  const item = dayData(K).items[0];
  assert.deepEqual([item.n, item.k, item.p], ['Skyr', 120, 15]);
  assert.equal('mine' in item, false);
});
