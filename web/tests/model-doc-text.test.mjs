// The stored text is assembled from remembered day texts; whatever the pages do to the document,
// it must stay exactly the text of JSON.stringify.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as state from '../model/state.js';
import { STORE, load, save } from '../model/state.js';
import { blankProfile } from '../model/blank.js';
import { dayData, setDay, addFood, addAct, addWeight } from '../model/diary.js';
import { exportText, restoreText, resetAll } from '../model/backup.js';
import { docText } from '../model/doc-text.js';
import { addDays, uid } from '../model/util.js';
import { freshModel, loadWith } from './helpers/model.mjs';

let st;
beforeEach((t) => {
  ({ st } = freshModel(t));
});

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

const KEYS = Array.from({ length: 12 }, (_, i) => addDays('2025-03-07', -i));
const FOODS = [
  { n: 'Haferflocken', k: 370, p: 13.5, kh: 59, f: 7 },
  { n: 'Oma\'s "Kuchen" </script> \u2028 \ud83c\udf70', k: 410, p: 6, kh: 52, f: 19 },
  { n: 'Lone \ud800 half', k: 100, p: 1, kh: 1, f: 1 },
];

// What the pages and the model do to the document, each ending in a save of its own or none.
function actions(r) {
  const pick = (a) => a[Math.floor(r() * a.length)];
  const int = (n) => Math.floor(r() * n);
  const change = (fn) => () => {
    const k = pick(KEYS);
    const d = dayData(k);
    fn(d);
    setDay(k, d);
  };
  return [
    () => addFood(pick(KEYS), pick(['frueh', 'mittag', 'abend', 'snack']), pick(FOODS), int(400)),
    () => addAct(pick(KEYS), pick(['Joggen', 'Yoga', 'Unbekannt']), 1 + int(90)),
    change((d) => { d.water = int(12); }),
    change((d) => { d.items.splice(int(d.items.length + 1), 1); }),
    change((d) => { d.acts.splice(int(d.acts.length + 1), 1); }),
    change((d) => { d.trained = !d.trained; d.burned = d.trained ? 10 * int(50) : 0; }),
    change((d) => {
      const n = pick(['Kniebeuge', 'Bankdrücken', 'Latzug']);
      const c = int(4);
      if (c) d.sets[n] = c;
      else delete d.sets[n];
    }),
    // A day emptied leaves the diary; stored again, it moves to the end.
    () => setDay(pick(KEYS), { items: [], water: 0, acts: [], trained: false, burned: 0, sets: {} }),
    // The stored record itself, changed in place and handed back.
    () => {
      const k = pick(KEYS);
      const rec = state.S.diary[k];
      if (!rec) return;
      rec.water = int(20);
      rec.items.push({ id: uid(), meal: 'snack', n: 'Direkt', g: 0, k: 1 + int(500), p: 0, kh: 0, f: 0 });
      setDay(k, rec);
    },
    // One day's lists stored under another day too, then changed through either.
    () => setDay(pick(KEYS), dayData(pick(KEYS))),
    () => addWeight(pick(KEYS), 60 + r() * 40),
    () => {
      S().profile = { ...blankProfile(), weight: 70 + int(30), limits: ['k'] };
      save();
    },
    () => {
      if (S().profile) S().profile.age = 20 + int(60);
      save();
    },
    () => {
      S().train.seed = int(997);
      S().train.days = 2 + int(5);
      save();
    },
    () => {
      S().custom.unshift({ id: uid(), n: pick(FOODS).n, c: 'Eigene', k: 100, p: 1, kh: 2, f: 3, pl: 'Portion', pg: 100 });
      save();
    },
    () => {
      S().custom.splice(int(S().custom.length + 1), 1);
      save();
    },
    () => {
      S().credit = !S().credit;
      save();
    },
    () => {
      const k = pick(KEYS);
      S().weights = S().weights.filter((w) => w.d !== k);
      S().weights.push({ d: k, kg: 70 + int(100) / 10 });
      save();
    },
    () => restoreText(exportText()),
    () => restoreText(JSON.stringify({ ...JSON.parse(exportText()), zz: { later: [int(9)] }, 'ä"\n': 1 })),
    () => {
      if (r() < 0.2) resetAll();
    },
    () => load(),
  ];
}

const S = () => state.S;

test('after any sequence of changes the stored text is JSON.stringify of the document', () => {
  for (let seed = 1; seed <= 30; seed++) {
    const r = rng(seed);
    const acts = actions(r);
    st = loadWith();
    S().profile = blankProfile();
    const trail = [];
    for (let step = 0; step < 150; step++) {
      const i = Math.floor(r() * acts.length);
      trail.push(i);
      const writes = st.writes;
      acts[i]();
      if (st.writes > writes) {
        assert.equal(st.map.get(STORE), JSON.stringify(S()), `seed ${seed}, actions ${trail.join(',')}`);
      }
    }
  }
});

test('documents off the usual path are written exactly as JSON.stringify writes them', () => {
  const day = () => ({ items: [{ id: 'a', meal: 'frueh', n: 'A', g: 1, k: 2, p: 3, kh: 4, f: 5 }], water: 1, acts: [], trained: false, burned: 0, sets: {} });
  const bare = Object.assign(Object.create(null), { v: 2, diary: Object.assign(Object.create(null), { '2025-03-07': day() }) });
  const cases = [
    ['unknown members and odd values', { v: 2, profile: null, diary: { '2025-03-07': day() }, weights: [], credit: true, u: undefined, f() {}, n: NaN, z: -0, s: Symbol('x') }],
    ['keys that look like indexes come first', { diary: { b: day(), 10: day(), 2: day(), a: 5, u: undefined, x: null, y: [1, 2] } }],
    ['diary that is a list, a text or a boxed text', { diary: [day()] }, { diary: 'x' }, { diary: new String('ab') }],
    ['one record under two keys', ((same) => ({ diary: { a: same, b: same } }))(day())],
    ['objects without a prototype', bare],
    ['a day with its own toJSON', { diary: { '2025-03-07': { ...day(), toJSON: (k) => 'key ' + k } } }],
    ['a member with its own toJSON', { profile: { toJSON: (k) => 'key ' + k }, diary: { '2025-03-07': day() } }],
    ['a date in the diary', { diary: { '2025-03-07': new Date(0) } }],
  ];
  for (const [name, ...docs] of cases) {
    for (const doc of docs) {
      assert.equal(docText(doc), JSON.stringify(doc), name);
      assert.equal(docText(doc), JSON.stringify(doc), `${name}, again`);
    }
  }
  for (const proto of [Object.prototype, Array.prototype]) {
    proto.toJSON = function toJSON(k) {
      return Array.isArray(this) ? ['list', k] : { key: k, n: Object.keys(this).length };
    };
    try {
      const doc = { diary: { '2025-03-07': day() }, weights: [1] };
      assert.equal(docText(doc), JSON.stringify(doc), 'toJSON on a prototype');
    } finally {
      delete proto.toJSON;
    }
  }
});
