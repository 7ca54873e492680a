// Hostile and malformed stored documents and backup files: each one is either
// refused with the message or becomes a state that every model function and
// the views can work with.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as state from '../model/state.js';
import { load, save, OLD_STORE, STORE } from '../model/state.js';
import {
  dayData, setDay, totals, movedKcal, addFood, addAct, exDone, dayProgress, addWeight,
} from '../model/diary.js';
import { exportText, restoreText, NOT_A_BACKUP } from '../model/backup.js';
import { esc, fmt, fmtD, isKey, longDate, parseKey, validProfile } from '../model/util.js';
import { freshModel, loadWith } from './helpers/model.mjs';

const deep = (n) => '['.repeat(n) + ']'.repeat(n);
const deepObj = (n) => '{"a":'.repeat(n) + '1' + '}'.repeat(n);

const HOSTILE = [
  '[]', '"text"', 'null', '5', 'true', '{}', '[{"diary":{}}]',
  '{"diary":[]}', '{"diary":"x"}', '{"diary":7}', '{"diary":true}',
  '{"diary":{},"profile":"x"}', '{"diary":{},"profile":[]}', '{"diary":{},"profile":5}', '{"diary":{},"profile":true}',
  '{"diary":{},"profile":{"age":"30","height":null,"weight":"82,5","limits":"k","sex":5,"goal":{},"freq":9,"activity":"x","startDate":7}}',
  '{"diary":{},"profile":{"age":-40,"height":0,"weight":1e308,"target":-1e308,"rate":0,"limits":[1,null,"k","k",{}]}}',
  '{"diary":{},"weights":{},"custom":"x"}',
  '{"diary":{},"weights":[null,5,"x",{"d":"x","kg":80},{"d":"2025-03-01","kg":"80"},{"d":"2025-03-01","kg":-1},{"d":"2025-03-02","kg":1e308},{"d":"2025-02-30","kg":80},{"d":["2025-03-03"],"kg":80}]}',
  '{"diary":{},"custom":[null,5,{"n":""},{"n":"A","k":"abc"},{"n":"B","k":100,"pg":0,"p":"1,5"},{"n":{"x":1},"k":5},{"n":"C","k":-5}]}',
  '{"diary":{"__proto__":{"water":3},"constructor":{"water":3},"prototype":{"water":1},"toString":{"water":1}}}',
  '{"diary":{"2025-03-07":{"items":"x","acts":{},"water":1e308,"sets":{"__proto__":5,"Bank":"3","X":-1,"Y":1e308,"constructor":2},"trained":"yes","burned":-5}}}',
  '{"diary":{"2025-03-07":{"items":[null,5,"x",{"k":"1e400"},{"toString":1,"valueOf":2,"n":{},"k":{"toString":1}},{"id":5,"meal":[],"n":12,"g":-1,"k":1e308,"p":"2,5"}]}}}',
  '{"diary":{"2025-03-07":{"acts":[null,{"type":{},"min":"x","kcal":-1e308},{"type":"Joggen","min":1e308,"kcal":1e308}]}}}',
  '{"diary":{"2025-02-30":{"water":2},"2025-3-7":{"water":2},"2025-03-08":null,"2025-03-09":[],"2025-03-10":"x","2025-03-11":{}}}',
  '{"diary":{},"train":{"days":99,"level":-1,"place":"x","minutes":31,"seed":1e9}}',
  '{"diary":{},"train":{"days":"5","level":2.5,"place":["g"],"minutes":"60","seed":-1}}',
  '{"diary":{},"train":"abc"}', '{"diary":{},"train":[]}', '{"diary":{},"train":null}',
  '{"diary":{},"credit":"no"}', '{"diary":{},"credit":0}', '{"diary":{},"v":"x"}',
  '{"__proto__":{"polluted":1},"diary":{},"constructor":{"prototype":{"polluted":1}},"prototype":{"polluted":1}}',
  '{"diary":{},"profile":{"__proto__":{"polluted":1},"constructor":{"prototype":{"polluted":1}},"weight":80}}',
  `{"diary":{},"deep":${deep(5000)}}`,
  `{"diary":{},"deepObj":${deepObj(3000)},"profile":{"deep":${deep(3000)}}}`,
  `{"diary":{},"fine":${deep(50)}}`,
  `{"diary":{},"deeper":${deep(500000)}}`,
  '{"diary":{' + Array.from({ length: 3000 }, (_, i) => `"k${i}":{"water":1}`).join(',') + '}}',
];

let st;
let toasts;

beforeEach((t) => {
  ({ st, toasts } = freshModel(t));
});

const isPlain = (x) => x !== null && typeof x === 'object' && Object.getPrototypeOf(x) === Object.prototype;
const fin = (x) => typeof x === 'number' && Number.isFinite(x);
const str = (x) => typeof x === 'string';

// What the views rely on when they draw S.
function assertDrawable(S, label) {
  const ok = (cond, what) => assert.ok(cond, `${label}: ${what}`);
  ok(isPlain(S) && S.v === 2, 'document');
  if (S.profile !== null) {
    const p = S.profile;
    ok(isPlain(p), 'profile object');
    for (const k of ['age', 'height', 'weight', 'waist', 'activity', 'freq', 'target', 'rate', 'startWeight']) ok(fin(p[k]), `profile.${k}`);
    for (const k of ['sex', 'goal', 'startDate']) ok(str(p[k]), `profile.${k}`);
    ok(Array.isArray(p.limits) && p.limits.every(str), 'limits');
  }
  const t = S.train;
  ok(isPlain(t) && [1, 2, 3].includes(t.level) && t.days >= 2 && t.days <= 6 && Number.isInteger(t.days), 'train level/days');
  ok(['g', 'k', 'b'].includes(t.place) && [30, 45, 60, 90].includes(t.minutes), 'train place/minutes');
  ok(Number.isInteger(t.seed) && t.seed >= 0 && t.seed <= 996, 'train seed');
  ok(isPlain(S.diary), 'diary object');
  for (const k of Object.keys(S.diary)) {
    ok(isKey(k), `diary key ${k}`);
    const d = S.diary[k];
    ok(isPlain(d) && Array.isArray(d.items) && Array.isArray(d.acts) && isPlain(d.sets), `day ${k}`);
    ok(Number.isInteger(d.water) && d.water >= 0 && d.water <= 30, `water ${k}`);
    ok(typeof d.trained === 'boolean' && fin(d.burned), `trained ${k}`);
    for (const it of d.items) ok(isPlain(it) && str(it.id) && str(it.meal) && str(it.n) && ['g', 'k', 'p', 'kh', 'f'].every((f) => fin(it[f])), 'item');
    for (const a of d.acts) ok(isPlain(a) && str(a.id) && str(a.type) && fin(a.min) && fin(a.kcal), 'act');
    for (const n of Object.keys(d.sets)) ok(Number.isInteger(d.sets[n]) && d.sets[n] > 0, 'sets');
  }
  ok(Array.isArray(S.weights) && S.weights.every((w) => isPlain(w) && isKey(w.d) && fin(w.kg)), 'weights');
  ok(new Set(S.weights.map((w) => w.d)).size === S.weights.length, 'one weight per date');
  ok(Array.isArray(S.custom) && S.custom.every((c) => isPlain(c) && str(c.n) && c.n && str(c.pl) && ['k', 'p', 'kh', 'f', 'pg'].every((f) => fin(c[f]))), 'custom');
  ok(typeof S.credit === 'boolean', 'credit');
  ok(({}).polluted === undefined && Object.prototype.polluted === undefined, 'no prototype pollution');
}

// Every model function on the repaired state must run without throwing.
function exercise(label) {
  const S = state.S;
  const keys = [...Object.keys(S.diary), '2025-03-07'];
  for (const k of keys) {
    const d = dayData(k);
    totals(k);
    movedKcal(k);
    fmtD(k);
    longDate(parseKey(k));
    for (const it of d.items) esc(it.n) + fmt(it.k) + fmt(it.p, 1);
    for (const a of d.acts) esc(a.type) + fmt(a.kcal);
    exDone(k, { n: 'Bank', sets: 3 });
    dayProgress(k, { rest: false, ex: [{ n: 'Bank', sets: 3 }, { n: 'constructor', sets: 1 }] });
    setDay(k, d);
  }
  for (const c of S.custom) addFood('2025-03-07', 'frueh', c, 100);
  if (S.profile) {
    validProfile(S.profile);
    fmt(S.profile.weight, 1);
    addAct('2025-03-07', 'Joggen', 30);
    addWeight('2025-03-06', 81);
  }
  save();
  const text = exportText();
  assert.equal(JSON.stringify(JSON.parse(text), null, 1), text, `${label}: export reads back`);
  assert.ok(st.map.get(STORE), `${label}: stored`);
}

test('hostile stored documents load into a drawable state', () => {
  for (const text of HOSTILE) {
    const label = 'stored ' + text.slice(0, 80);
    assert.doesNotThrow(() => { st = loadWith({ [STORE]: text }); }, label);
    assertDrawable(state.S, label);
    exercise(label);
    // What was written loads again as the same document.
    const written = st.map.get(STORE);
    load();
    assert.equal(JSON.stringify(state.S), written, `${label}: stable`);
  }
});

test('hostile older documents migrate into a drawable state', () => {
  for (const text of HOSTILE) {
    const label = 'old ' + text.slice(0, 80);
    assert.doesNotThrow(() => { st = loadWith({ [OLD_STORE]: text }); }, label);
    assertDrawable(state.S, label);
    exercise(label);
  }
});

test('hostile backup files are refused or restored into a drawable state', () => {
  let refused = 0;
  for (const text of HOSTILE) {
    const label = 'file ' + text.slice(0, 80);
    st = loadWith();
    const before = JSON.stringify(state.S);
    toasts.length = 0;
    const taken = restoreText(text);
    if (!taken) {
      refused += 1;
      assert.deepEqual(toasts, [NOT_A_BACKUP], label);
      assert.equal(JSON.stringify(state.S), before, label);
      continue;
    }
    assertDrawable(state.S, label);
    exercise(label);
    const again = exportText();
    assert.equal(restoreText(again), true, `${label}: own export accepted`);
    assert.equal(exportText(), again, `${label}: stable`);
  }
  assert.ok(refused > 0);
});

test('prototype keys stay plain data', () => {
  restoreText('{"__proto__":{"polluted":1},"diary":{"__proto__":{"water":3}},"profile":{"__proto__":{"x":1},"weight":80}}');
  assert.equal(Object.getPrototypeOf(state.S), Object.prototype);
  assert.equal(Object.getPrototypeOf(state.S.diary), Object.prototype);
  assert.equal(Object.getPrototypeOf(state.S.profile), Object.prototype);
  assert.equal(state.S.x, undefined);
  assert.equal(state.S.profile.x, undefined);
  assert.deepEqual(Object.keys(state.S.diary), []);
});

test('a member nested too deeply to be written again is dropped, a shallow one kept', () => {
  restoreText(`{"diary":{},"deep":${deep(5000)},"fine":${deep(50)}}`);
  assert.equal('deep' in state.S, false);
  assert.equal(JSON.stringify(state.S.fine), deep(50));
});

test('text numbers are read, unusable values take defaults, usable ones stay', () => {
  restoreText(JSON.stringify({
    diary: { '2025-03-07': { items: [{ id: 'a', meal: 'frueh', n: 'Ei', g: '60', k: '93', p: '7,5', kh: 'x', f: 6 }], water: '3', sets: { Bank: '2' } } },
    profile: { age: '31', height: 'groß', weight: 82.5, limits: ['k', 7, 'k'], freq: 3 },
    train: { days: '4', minutes: 50 },
    custom: [{ n: 'Brot', k: '250', pg: 0 }],
  }));
  const S = state.S;
  assert.deepEqual(S.diary['2025-03-07'].items[0], { id: 'a', meal: 'frueh', n: 'Ei', g: 60, k: 93, p: 7.5, kh: 0, f: 6 });
  assert.equal(S.diary['2025-03-07'].water, 3);
  assert.deepEqual(S.diary['2025-03-07'].sets, { Bank: 2 });
  assert.deepEqual([S.profile.age, S.profile.height, S.profile.weight, S.profile.freq], [31, 180, 82.5, 3]);
  assert.deepEqual(S.profile.limits, ['k']);
  assert.deepEqual(S.train, { level: 1, days: 4, place: 'g', minutes: 45, seed: 0 });
  assert.deepEqual({ ...S.custom[0], id: 'x' }, { id: 'x', n: 'Brot', c: 'Eigene', k: 250, p: 0, kh: 0, f: 0, pl: 'Portion', pg: 100 });
});
