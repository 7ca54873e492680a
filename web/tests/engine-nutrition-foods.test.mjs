import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { FOODS, allFoods, foodByName } from '../engine/foods.js';
import { S, STORE, setState, save } from '../model/state.js';
import { useStorage } from '../model/storage.js';
import { blank } from '../model/blank.js';

const store = new Map();
useStorage({ getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)) });
beforeEach(() => {
  store.clear();
  setState(blank());
});

const CATEGORIES = [
  ['Brot & Getreide', 22], ['Milch & Ei', 19], ['Fleisch & Fisch', 13], ['Gemüse & Hülsenfrüchte', 19],
  ['Obst', 12], ['Nüsse & Öle', 8], ['Snacks & Süßes', 13], ['Getränke', 11], ['Gerichte', 11],
];
const PORTIONS = new Set(['Becher', 'Dose', 'Esslöffel', 'Filet', 'Flasche', 'Glas', 'Handvoll', 'Kugel',
  'Messlöffel', 'Pizza', 'Portion', 'Reihe', 'Riegel', 'Schale', 'Scheibe', 'Schuss', 'Schüssel', 'Stück',
  'Tasse', 'Teelöffel', 'Teller', 'halbe']);
const ALCOHOL = new Set(['Bier (Pils)', 'Rotwein']);

test('FOODS: 128 rows in nine categories, in order, with consistent values', () => {
  assert.equal(FOODS.length, 128);
  const runs = [];
  for (const f of FOODS) {
    if (!runs.length || runs.at(-1)[0] !== f.c) runs.push([f.c, 0]);
    runs.at(-1)[1]++;
  }
  assert.deepEqual(runs, CATEGORIES);
  assert.equal(new Set(FOODS.map((f) => f.n)).size, 128, 'names are unique');
  for (const f of FOODS) {
    assert.deepEqual(Object.keys(f), ['n', 'c', 'k', 'p', 'kh', 'f', 'pl', 'pg'], f.n);
    assert.ok(PORTIONS.has(f.pl), `${f.n}: portion ${f.pl}`);
    for (const v of [f.k, f.p, f.kh, f.f, f.pg]) assert.ok(Number.isFinite(v) && v >= 0, `${f.n}: ${v}`);
    assert.ok(Number.isInteger(f.pg) && f.pg > 0, `${f.n}: portion grams`);
    assert.ok(Number.isInteger(f.k) || f.n === 'Cola Zero', `${f.n}: whole kcal`);
    assert.ok(f.p + f.kh + f.f <= 100, `${f.n}: at most 100 g nutrients per 100 g`);
    if (!ALCOHOL.has(f.n)) {
      const atwater = 4 * f.p + 4 * f.kh + 9 * f.f;
      assert.ok(Math.abs(f.k - atwater) <= Math.max(12, 0.15 * f.k), `${f.n}: ${f.k} kcal vs ${atwater}`);
    }
  }
  assert.ok(Object.isFrozen(FOODS) && Object.isFrozen(FOODS[0]));
});

test('FOODS: the fixed values', () => {
  const rows = `Vollkornbrot|220|7|40|1.5|Scheibe|50
Haferflocken|370|13.5|59|7|Portion|50
Reis (gekocht)|130|2.7|28|0.3|Portion|180
Vollkornnudeln (gekocht)|140|6|27|1.2|Portion|200
Kartoffeln (gekocht)|75|2|16|0.1|Portion|200
Süßkartoffel (gekocht)|85|1.6|19|0.1|Portion|200
Couscous (gekocht)|112|3.8|23|0.2|Portion|150
Quinoa (gekocht)|120|4.4|21|1.9|Portion|150
Milch 1,5 %|47|3.4|4.8|1.5|Glas|200
Skyr|63|11|4|0.2|Becher|150
Magerquark|67|12|4|0.3|Portion|125
Hüttenkäse|100|12.5|3|4.3|Becher|200
Mozzarella|255|18|1|20|Kugel|125
Feta|265|17|0.5|21|Portion|50
Parmesan|400|35|0|29|Esslöffel|10
Ei|155|13|1|11|Stück|60
Hähnchenbrust (roh)|105|23|0|1.2|Stück|150
Putenbrust (roh)|105|24|0|1|Stück|150
Rinderhack (roh)|225|20|0|16|Portion|125
Lachs (roh)|200|20|0|13.5|Filet|125
Thunfisch (Dose, Wasser)|110|25|0|1|Dose|140
Kabeljau (roh)|75|17|0|0.6|Filet|150
Garnelen|80|18|0|1|Portion|100
Brokkoli|34|3.8|2.7|0.4|Portion|200
Tomate|18|1|2.6|0.2|Stück|80
Gurke|12|0.6|1.8|0.1|halbe|200
Paprika|30|1|5|0.3|Stück|150
Blattsalat|14|0.9|2|0.2|Schale|100
Spinat|23|2.9|1.4|0.4|Portion|150
Zucchini|20|1.6|2.2|0.4|Stück|250
Grüne Bohnen|32|2|5|0.2|Portion|150
Avocado|160|2|1.9|15|Stück|150
Linsen (gekocht)|115|9|17|0.4|Portion|150
Apfel|54|0.3|12|0.4|Stück|150
Banane|93|1.2|20|0.2|Stück|120
Erdbeeren|32|0.7|5.5|0.4|Schale|150
Blaubeeren|42|0.6|7.5|0.6|Schale|125
Mandeln|600|21|6|52|Handvoll|25
Erdnussbutter|610|25|13|50|Esslöffel|15
Olivenöl|880|0|0|100|Esslöffel|10
Proteinriegel|370|33|35|12|Riegel|45
Honig|305|0.4|76|0|Teelöffel|10
Wasser|0|0|0|0|Flasche|500|Getränke
Cola Zero|0.3|0|0|0|Dose|330|Getränke
Proteinpulver (Whey)|380|78|6|5|Messlöffel|30|Milch & Ei
Butter|740|0.7|0.6|83|Portion|10|Milch & Ei
Zucker|400|0|100|0|Teelöffel|5|Snacks & Süßes
Dürüm|210|11|21|9.5|Stück|400|Gerichte
Reiswaffel|385|8|81|3|Stück|8|Brot & Getreide`;
  for (const line of rows.split('\n')) {
    const [n, k, p, kh, f, pl, pg, c] = line.split('|');
    const row = FOODS.find((x) => x.n === n);
    assert.ok(row, n);
    assert.deepEqual([row.k, row.p, row.kh, row.f, row.pl, row.pg], [+k, +p, +kh, +f, pl, +pg], n);
    if (c) assert.equal(row.c, c, n);
  }
});

test('allFoods and foodByName without own foods', () => {
  const all = allFoods();
  assert.equal(all.length, 128);
  assert.deepEqual(all, [...FOODS]);
  assert.notEqual(all, FOODS);
  const skyr = foodByName('Skyr');
  assert.deepEqual([skyr.k, skyr.p, skyr.mine], [63, 11, undefined]);
  assert.equal(foodByName('skyr'), undefined);
  assert.equal(foodByName('Skyr '), undefined);
  assert.equal(foodByName(''), undefined);
});

test('own foods come first, the newer one wins, and the mark is never stored', () => {
  const own = (id, n, k) => ({ id, n, c: 'Eigene', k, p: 12, kh: 4, f: 0, pl: 'Becher', pg: 150 });
  S.custom = [own('b', 'Skyr', 80), own('a', 'Skyr', 70), own('c', 'Mein Müsli', 400)];
  const all = allFoods();
  assert.equal(all.length, 131);
  assert.deepEqual(all.slice(0, 3).map((f) => [f.id, f.mine]), [['b', true], ['a', true], ['c', true]]);
  assert.deepEqual(all.slice(3), [...FOODS]);
  const skyr = foodByName('Skyr');
  assert.deepEqual([skyr.id, skyr.k, skyr.mine], ['b', 80, true]);
  assert.ok(all.some((f) => f.n === 'Skyr' && f.k === 63 && !f.mine), 'the catalog row still stands');

  // Changing the lookup copy leaves the stored record alone.
  skyr.k = 1;
  assert.equal(S.custom[0].k, 80);
  for (const f of S.custom) assert.equal('mine' in f, false);
  save();
  assert.doesNotMatch(store.get(STORE), /mine/);
});
