import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { suggestions, ui } from '../engine/suggest.js';
import { ideaRot, suggestIdea, ideaText } from '../engine/ideas.js';
import { S, setState } from '../model/state.js';
import { useStorage } from '../model/storage.js';
import { blank } from '../model/blank.js';
import { setHooks } from '../model/hooks.js';
import { dayData, setDay } from '../model/diary.js';
import { addDays, esc } from '../model/util.js';

useStorage({ getItem: () => null, setItem() {} });

const K = '2025-03-03'; // a Monday
const at = (h, m = 0, k = K) => {
  const [y, mo, d] = k.split('-').map(Number);
  return new Date(y, mo - 1, d, h, m);
};
const TRAIN = {
  rest: false, type: 'A', name: 'Ganzkörper A',
  ex: ['Beinpresse', 'Liegestütze', 'Latzug', 'Hip Thrust', 'Laufband'].map((n) => ({ n, sets: 3 })),
};
const REST = { rest: true, name: 'Aktive Erholung', text: '30–45 Min. zügig spazieren gehen' };

let toasts;
let started;
let weighed;
let plan;
beforeEach(() => {
  const s = setState(blank());
  // Target 1900 kcal, protein 160 g, water 2750 ml (11 glasses).
  s.profile = { sex: 'm', age: 30, height: 180, weight: 80, waist: 0, activity: 1.375, freq: 1, limits: [],
    goal: 'lose', target: 75, rate: 0.5, startWeight: 80, startDate: K };
  for (const m of Object.keys(ideaRot)) delete ideaRot[m];
  toasts = [];
  started = [];
  weighed = 0;
  plan = TRAIN;
  setHooks({ toast: (t) => toasts.push(t) });
  ui.planFor = (k) => (k === K ? plan : null);
  ui.startWorkout = (k) => started.push(k);
  ui.weightDialog = () => weighed++;
});

let seq = 0;
const item = (meal, k, p = 0) => ({ id: `i${++seq}`, meal, n: 'Etwas', g: 100, k, p, kh: 0, f: 0 });

// A day on which every rule is silent: trained, all meals eaten up to the
// target with the protein target met, water done, weighed yesterday.
function day({ weights = [{ d: addDays(K, -1), kg: 80 }], ...o } = {}) {
  setDay(K, {
    items: [item('frueh', 400, 40), item('mittag', 600, 50), item('abend', 700, 50), item('snack', 200, 20)],
    water: 11, acts: [], trained: true, burned: 0, sets: {}, ...o,
  });
  S.weights = weights;
}
const icons = (cards) => cards.map((c) => c.ic);
const card = (cards, ic) => cards.find((c) => c.ic === ic);
const labels = (c) => c.b.map(([l]) => l);

test('a training day at 16:30 with breakfast and lunch eaten', () => {
  day({
    items: [item('frueh', 500, 30), item('mittag', 600, 40)],
    water: 4, trained: false, weights: [{ d: addDays(K, -3), kg: 80 }],
  });
  const cards = suggestions(K, at(16, 30));
  assert.deepEqual(icons(cards), ['training', 'food', 'bolt', 'drop']);
  const [tr, food, prot, water] = cards;
  assert.deepEqual([tr.t, tr.d, labels(tr)], ['Training: Ganzkörper A', '5 Übungen · ca. 45 Min.', ['Training starten']]);
  assert.equal(food.t, 'Idee fürs Abendessen: Kabeljau mit Reis &amp; Zucchini');
  assert.equal(food.d, 'Kabeljau 210 g · Reis 210 g · Zucchini 350 g · Olivenöl 15 g – ca. <b>624 kcal</b> · 47 g Eiweiß');
  assert.deepEqual(labels(food), ['Übernehmen', 'Andere Idee']);
  assert.deepEqual([prot.t, prot.d, labels(prot)], ['Dir fehlen noch 90 g Eiweiß',
    'Eiweiß hält satt und schützt deine Muskeln. Schnell gemacht: 250 g Skyr = 28 g Eiweiß.', ['Skyr eintragen']]);
  assert.deepEqual([water.t, water.d, labels(water)],
    ['Noch 7 Gläser Wasser', 'Ziel heute: 2,8 Liter. Ein Glas = 250 ml.', ['+1 Glas']]);

  // The buttons act on the day at once.
  tr.b[0][1]();
  assert.deepEqual(started, [K]);
  food.b[0][1]();
  assert.deepEqual(dayData(K).items.filter((i) => i.meal === 'abend').map((i) => [i.n, i.g]),
    [['Kabeljau (roh)', 210], ['Reis (gekocht)', 210], ['Zucchini', 350], ['Olivenöl', 15]]);
  assert.deepEqual(toasts, ['Kabeljau mit Reis &amp; Zucchini eingetragen']);
  food.b[1][1]();
  food.b[1][1]();
  assert.equal(ideaRot.abend, 2);
  prot.b[0][1]();
  const skyr = dayData(K).items.at(-1);
  assert.deepEqual([skyr.meal, skyr.n, skyr.g, skyr.k, skyr.p], ['snack', 'Skyr', 250, 158, 27.5]);
  assert.equal(toasts.at(-1), 'Skyr eingetragen');
  water.b[0][1]();
  assert.equal(dayData(K).water, 5);
});

test('"Andere Idee" shows the next idea of the ranking on the next computation', () => {
  day({ items: [item('frueh', 500, 30), item('mittag', 600, 40)], water: 11 });
  const first = card(suggestions(K, at(16, 30)), 'food');
  first.b[1][1]();
  const next = card(suggestions(K, at(16, 30)), 'food');
  assert.notEqual(next.t, first.t);
  assert.match(next.t, /^Idee fürs Abendessen: /);
});

test('all fine: exactly one card without buttons', () => {
  day();
  assert.deepEqual(suggestions(K, at(16, 30)), [
    { ic: 'check', t: 'Alles im Plan', d: 'Du bist heute auf Kurs. Weiter so!', b: [] },
  ]);
});

test('idea card borders: kcal left, next meal and budget', () => {
  const cases = [
    // [what, day overrides, clock, date, expected title or null]
    ['150 kcal left', { items: [item('frueh', 600, 60), item('mittag', 600, 50), item('abend', 550, 50)] }, at(16, 30), K, null],
    ['151 kcal left', { items: [item('frueh', 600, 60), item('mittag', 600, 50), item('abend', 549, 50)] }, at(16, 30), K, 'Idee fürs Snacken: '],
    ['all four meals hold items', { items: [item('frueh', 100, 40), item('mittag', 100, 50), item('abend', 100, 50), item('snack', 100, 20)] }, at(16, 30), K, null],
    ['past meals are skipped today', { items: [] }, at(16, 30), K, 'Idee fürs Abendessen: '],
    ['the morning gives breakfast', { items: [] }, at(10, 59), K, 'Idee fürs Frühstück: '],
    ['eleven o’clock gives lunch', { items: [] }, at(11), K, 'Idee fürs Mittagessen: '],
    ['from 21 o’clock only snacks', { items: [] }, at(22), K, 'Idee fürs Snacken: '],
    ['nothing left to come: first empty meal', { items: [item('abend', 300, 50), item('snack', 100, 50)] }, at(16), K, 'Idee fürs Frühstück: '],
    ['another day: first empty meal', { items: [item('frueh', 300, 50)] }, at(22, 0, addDays(K, 1)), K, 'Idee fürs Mittagessen: '],
  ];
  for (const [what, o, now, k, title] of cases) {
    day(o);
    const c = card(suggestions(k, now), 'food');
    if (title === null) assert.equal(c, undefined, what);
    else assert.ok(c && c.t.startsWith(title), `${what}: ${c && c.t}`);
  }
});

test('the budget: 12 % of the target for snacks, the meal share for the others, never above the kcal left', () => {
  // The chosen idea and its scaled amounts show which budget was used.
  const expect = (m, budget) => {
    const { x, f } = suggestIdea(m, budget);
    return [`Idee fürs ${m === 'snack' ? 'Snacken' : 'Mittagessen'}: ${esc(x.n)}`, ideaText(x, f)];
  };
  const got = (now) => {
    const c = card(suggestions(K, now), 'food');
    return [c.t, c.d.split(' – ')[0]];
  };
  day({ items: [] });
  assert.deepEqual(got(at(22)), expect('snack', 228));
  day({ items: [item('frueh', 400, 60)] });
  assert.deepEqual(got(at(12)), expect('mittag', 1900 * 0.35 * 1.1));
  // 1740 eaten: 160 left, below both shares.
  day({ items: [item('frueh', 600, 60), item('mittag', 600, 50), item('abend', 540, 50)] });
  assert.deepEqual(got(at(22)), expect('snack', 160));
  day({ items: [item('frueh', 1740, 60)] });
  assert.deepEqual(got(at(12)), expect('mittag', 160));
});

test('over the goal: only beyond 150 kcal', () => {
  const over = (k) => [item('frueh', 700, 40), item('mittag', 700, 50), item('abend', k, 50), item('snack', 150, 20)];
  day({ items: over(500) });
  assert.equal(card(suggestions(K, at(16, 30)), 'flame'), undefined, '−150');
  day({ items: over(501) });
  const c = card(suggestions(K, at(16, 30)), 'flame');
  assert.equal(c.t, '151 kcal über dem Ziel');
  assert.equal(c.d, 'Kein Drama. Ein Spaziergang von 45 Minuten verbrennt ca. 210 kcal.');
  c.b[0][1]();
  assert.deepEqual(dayData(K).acts.map((a) => [a.type, a.min, a.kcal]), [['Spazieren gehen', 45, 210]]);
  // Moved kcal raise the goal while credit is on.
  day({ items: over(501), acts: [{ id: 'a', type: 'Yoga', min: 30, kcal: 100 }] });
  assert.equal(card(suggestions(K, at(16, 30)), 'flame'), undefined);
  S.credit = false;
  assert.equal(card(suggestions(K, at(16, 30)), 'flame').t, '151 kcal über dem Ziel');
});

test('protein: gap above 25 g, something eaten, from 14 o’clock today', () => {
  const meals = (p) => [item('frueh', 400, p), item('mittag', 600, 0), item('abend', 700, 0), item('snack', 200, 0)];
  const cases = [
    [meals(135), at(16, 30), K, null],
    [meals(134.9), at(16, 30), K, 'Dir fehlen noch 25 g Eiweiß'],
    [meals(100), at(13, 59), K, null],
    [meals(100), at(14), K, 'Dir fehlen noch 60 g Eiweiß'],
    [meals(100), at(9, 0, addDays(K, 1)), K, 'Dir fehlen noch 60 g Eiweiß'],
    [[], at(16, 30), K, null],
    [[item('frueh', 0, 0)], at(16, 30), K, null],
  ];
  for (const [items, now, k, title] of cases) {
    day({ items });
    const c = card(suggestions(k, now), 'bolt');
    assert.equal(c ? c.t : null, title, `${JSON.stringify(items.map((i) => i.p))} at ${now.getHours()}:${now.getMinutes()}`);
  }
});

test('water: counts down, waits until 10 o’clock today', () => {
  const cases = [
    [0, at(9, 59), null],
    [0, at(10), 'Noch 11 Gläser Wasser'],
    [0, at(9, 0, addDays(K, -1)), 'Noch 11 Gläser Wasser'],
    [10, at(16), 'Noch 1 Gläser Wasser'],
    [11, at(16), null],
    [14, at(16), null],
  ];
  for (const [water, now, title] of cases) {
    day({ water });
    const c = card(suggestions(K, now), 'drop');
    assert.equal(c ? c.t : null, title, `${water} glasses at ${now}`);
  }
});

test('weighing: today only, seven days after midnight of the latest entry', () => {
  const cases = [
    ['empty log', [], at(8), K, true],
    ['seven days ago, at midnight', [{ d: addDays(K, -7), kg: 80 }], at(0), K, true],
    ['six days ago, a minute before midnight', [{ d: addDays(K, -6), kg: 80 }], at(23, 59), K, false],
    ['latest by date, not by list order', [{ d: addDays(K, -2), kg: 80 }, { d: addDays(K, -30), kg: 81 }], at(12), K, false],
    ['a day in the past is never asked', [], at(12, 0, addDays(K, 1)), K, false],
  ];
  for (const [what, weights, now, k, want] of cases) {
    day({ weights });
    const c = card(suggestions(k, now), 'scale');
    assert.equal(Boolean(c), want, what);
    if (c) {
      assert.deepEqual([c.t, c.d, labels(c)], ['Zeit zum Wiegen',
        'Einmal pro Woche morgens wiegen – so siehst du unter Fortschritt, ob du deinem Ziel näher kommst.',
        ['Gewicht eintragen']]);
      c.b[0][1]();
    }
  }
  assert.equal(weighed, 2);
});

test('rest day: a walk unless one is entered', () => {
  plan = REST;
  const cases = [
    [[], true],
    [[{ id: 'a', type: 'Zügig gehen', min: 20, kcal: 110 }], false],
    [[{ id: 'a', type: 'SPAZIEREN GEHEN', min: 20, kcal: 90 }], false],
    [[{ id: 'a', type: 'Joggen', min: 20, kcal: 190 }], true],
  ];
  for (const [acts, want] of cases) {
    day({ acts, trained: false });
    const cards = suggestions(K, at(16, 30));
    assert.equal(Boolean(card(cards, 'run')), want, JSON.stringify(acts));
    assert.equal(card(cards, 'training'), undefined);
  }
  day({ acts: [], trained: false });
  const c = suggestions(K, at(16, 30))[0];
  assert.deepEqual([c.ic, c.t, c.d, labels(c)], ['run', 'Ruhetag – aktiv erholen',
    '30 Minuten spazieren gehen bringt den Kreislauf in Schwung und verbrennt ca. 140 kcal.', ['Als erledigt eintragen']]);
  c.b[0][1]();
  assert.deepEqual(dayData(K).acts.map((a) => [a.type, a.min, a.kcal]), [['Spazieren gehen', 30, 140]]);
  assert.deepEqual(toasts, ['Spazieren gehen eingetragen']);
});

test('training day: progress, continue, trained days and a missing plan stay quiet', () => {
  day({ trained: false, sets: { Beinpresse: 3, Latzug: 5 } });
  const c = suggestions(K, at(16, 30))[0];
  assert.deepEqual([c.ic, c.t, c.d, labels(c)],
    ['training', 'Training: Ganzkörper A', '5 Übungen · ca. 45 Min. · 6 von 15 Sätzen geschafft', ['Weitermachen']]);
  S.train.minutes = 60;
  assert.equal(suggestions(K, at(16, 30))[0].d, '5 Übungen · ca. 60 Min. · 6 von 15 Sätzen geschafft');
  day({ trained: true, sets: { Beinpresse: 3 } });
  assert.deepEqual(icons(suggestions(K, at(16, 30))), ['check']);
  ui.planFor = null;
  day({ trained: false });
  assert.deepEqual(icons(suggestions(K, at(16, 30))), ['check']);
});
