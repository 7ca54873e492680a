import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as state from '../model/state.js';
import { OLD_STORE, PAGE_KEY, STORE, load, save } from '../model/state.js';
import { useStorage, storeGet, storeSet, setWritable, NOT_SAVED } from '../model/storage.js';
import { blank, blankProfile } from '../model/blank.js';
import { memStorage } from './helpers/mem-storage.mjs';
import { setHooks } from '../model/hooks.js';
import { NOW, loadWith } from './helpers/model.mjs';

const TRAIN = { level: 1, days: 3, place: 'g', minutes: 45, seed: 0 };

beforeEach((t) => {
  t.mock.timers.enable({ apis: ['Date'], now: NOW });
});

function fullProfile(over = {}) {
  return { ...blankProfile(), ...over };
}

test('blank and blankProfile give fresh defaults', () => {
  const a = blank();
  const b = blank();
  assert.deepEqual(a, { v: 2, profile: null, train: TRAIN, diary: {}, weights: [], custom: [], credit: true });
  assert.notEqual(a.train, b.train);
  assert.notEqual(a.diary, b.diary);
  assert.deepEqual(Object.keys(blankProfile()), ['sex', 'age', 'height', 'weight', 'waist', 'activity', 'freq',
    'limits', 'goal', 'target', 'rate', 'startWeight', 'startDate']);
  assert.equal(blankProfile().startDate, '2025-03-07');
  assert.notEqual(blankProfile().limits, blankProfile().limits);
});

test('load of stored documents', () => {
  const cases = [
    ['nothing stored', {}, blank()],
    ['empty text', { [STORE]: '' }, blank()],
    ['partial train', { [STORE]: '{"train":{"days":5}}' }, { ...blank(), train: { ...TRAIN, days: 5 } }],
    ['no train, no credit, no custom', { [STORE]: '{"v":2,"profile":null,"diary":{},"weights":[]}' }, blank()],
    ['credit false kept', { [STORE]: '{"credit":false}' }, { ...blank(), credit: false }],
    ['not JSON', { [STORE]: '{oops', [OLD_STORE]: '{"credit":false}' }, blank()],
  ];
  for (const [name, init, want] of cases) {
    loadWith(init);
    assert.deepEqual(state.S, want, name);
  }
});

test('a text that is not JSON stays in storage until the next save', () => {
  const st = loadWith({ [STORE]: '{oops' });
  assert.equal(st.map.get(STORE), '{oops');
  assert.equal(st.writes, 0);
  save();
  assert.deepEqual(JSON.parse(st.map.get(STORE)), blank());
});

test('a stored text that is not JSON is left to the shell: blank document, no message, nothing kept by the page', async () => {
  const cases = [
    ['cut off', '{"v":2,"profile":{"sex":"w","age":41', { 'quarnfit.v1': '{"credit":false}' }],
    ['not a document at all', '{oops', {}],
    ['a stray character', '{"v":2,x}', { [STORE + '.page']: 'essen' }],
  ];
  for (const [name, text, others] of cases) {
    const toasts = [];
    setHooks({ toast: (m) => toasts.push(m) });
    const st = loadWith({ [STORE]: text, ...others });
    assert.deepEqual(state.S, blank(), name);
    assert.equal(st.writes, 0, `${name}: nothing written at load`);
    save();
    await Promise.resolve();
    assert.deepEqual(toasts, [], name);
    assert.deepEqual(JSON.parse(st.map.get(STORE)), blank(), name);
    assert.deepEqual(Object.fromEntries(st.map), { ...others, [STORE]: JSON.stringify(blank()) }, `${name}: no other key`);
  }
  setHooks({ toast() {} });
});

test('while the disk cannot be written every save is told, and the document is stored again after', async () => {
  const toasts = [];
  setHooks({ toast: (m) => toasts.push(m) });
  const st = loadWith({ [STORE]: '{"credit":true}' });
  setWritable(false);
  state.S.credit = false;
  save();
  await Promise.resolve();
  // The web view takes the write; only the disk under it may lose it.
  assert.equal(JSON.parse(st.map.get(STORE)).credit, false);
  assert.deepEqual(toasts, [NOT_SAVED]);
  const writes = st.writes;
  const values = [];
  const setItem = st.setItem.bind(st);
  st.setItem = (k, v) => { values.push(v); setItem(k, v); };
  setWritable(true);
  // A storage that leaves out writes of the text it holds must write again: another text first.
  assert.equal(st.writes, writes + 2);
  assert.deepEqual(values.map((v) => JSON.parse(v)), [state.S, state.S]);
  assert.notEqual(values[0], values[1]);
  assert.equal(st.map.get(STORE), JSON.stringify(state.S));
  setWritable(true);
  assert.equal(st.writes, writes + 2, 'nothing more to store');
  await Promise.resolve();
  assert.deepEqual(toasts, [NOT_SAVED]);
  setHooks({ toast() {} });
});

test('unreadable storage gives the blank document', () => {
  const st = memStorage({ [STORE]: JSON.stringify({ ...blank(), credit: false }) });
  st.failRead = true;
  useStorage(st);
  load();
  assert.deepEqual(state.S, blank());
  assert.equal(storeGet(STORE), '');
});

test('a document this page wrote loads unchanged, unknown members after credit', () => {
  const doc = {
    v: 2,
    profile: fullProfile({ sex: 'w', weight: 72.5, limits: ['r', 's'], goal: 'keep', startDate: '2025-01-02' }),
    train: { level: 2, days: 4, place: 'b', minutes: 60, seed: 17 },
    diary: {
      '2025-03-07': {
        items: [{ id: 'a1', meal: 'frueh', n: 'Skyr', g: 250, k: 158, p: 27.5, kh: 10, f: 0.5 },
          { id: 'a2', meal: 'snack', n: 'Schnell-Eintrag', g: 0, k: 300, p: -2.5, kh: 0, f: 0 }],
        water: 4, acts: [{ id: 'b1', type: 'Joggen', min: 30, kcal: 280 }], trained: true, burned: 330,
        sets: { 'Bankdrücken': 3 },
      },
      '2025-03-01': { items: [], water: 0, acts: [], trained: false, burned: 0, sets: { Kniebeuge: 1 } },
    },
    weights: [{ d: '2025-03-07', kg: 72.5 }, { d: '2025-03-01', kg: 73 }],
    custom: [{ id: 'c1', n: 'Mein Müsli', c: 'Eigene', k: 390, p: 10, kh: 60, f: 8, pl: 'Schale', pg: 60 }],
    credit: false,
    extra: { later: [1, 2] },
    note: 'x',
  };
  const text = JSON.stringify(doc);
  const st = loadWith({ [STORE]: text });
  assert.deepEqual(state.S, doc);
  save();
  assert.equal(st.map.get(STORE), text);
  assert.deepEqual(Object.keys(state.S).slice(-3), ['credit', 'extra', 'note']);
});

test('migration of the older document', () => {
  const v1 = (o) => ({ [OLD_STORE]: JSON.stringify(o) });
  const cases = [
    ['credit 0 becomes true', { credit: 0 }, (S) => assert.equal(S.credit, true)],
    ['credit false stays false', { credit: false }, (S) => assert.equal(S.credit, false)],
    ['missing members default', {}, (S) => assert.deepEqual(S, blank())],
    ['gain: target weight + 5', { profile: { weight: 82, goal: 'gain' } }, (S) => {
      assert.equal(S.profile.startWeight, 82);
      assert.equal(S.profile.target, 87);
      assert.equal(S.profile.startDate, '2025-03-07');
      assert.deepEqual(S.profile.limits, []);
    }],
    ['keep: target = weight', { profile: { weight: 82, goal: 'keep' } }, (S) => assert.equal(S.profile.target, 82)],
    ['lose: target weight − 5', { profile: { weight: 90, goal: 'lose', target: 60 } }, (S) => {
      assert.equal(S.profile.target, 85);
      assert.equal(S.profile.startWeight, 90);
    }],
    ['train laid over defaults', { train: { days: 5, seed: 3 } }, (S) => assert.deepEqual(S.train, { ...TRAIN, days: 5, seed: 3 })],
    ['other members ignored, v stays 2', { v: 1, foo: 1, diary: { '2025-03-01': { water: 2 } } }, (S) => {
      assert.equal(S.v, 2);
      assert.equal('foo' in S, false);
      assert.equal(S.diary['2025-03-01'].water, 2);
    }],
  ];
  for (const [name, old, check] of cases) {
    const st = loadWith(v1(old));
    check(state.S, name);
    assert.equal(st.writes, 0, `${name}: nothing written`);
    assert.equal(st.map.has(STORE), false);
  }
});

test('migration runs again until the first save, then never', () => {
  const st = loadWith({ [OLD_STORE]: '{"credit":false}' });
  assert.equal(state.S.credit, false);
  storeSet(PAGE_KEY, 'essen');
  load();
  assert.equal(state.S.credit, false);
  state.S.credit = true;
  save();
  load();
  assert.equal(state.S.credit, true);
  assert.equal(st.map.get(OLD_STORE), '{"credit":false}');
});

test('a failing write keeps the in-memory document', () => {
  const st = loadWith({ [STORE]: '{"credit":false}' });
  st.failWrite = true;
  state.S.credit = true;
  assert.doesNotThrow(() => save());
  assert.equal(state.S.credit, true);
  assert.equal(st.map.get(STORE), '{"credit":false}');
  assert.equal(storeSet('x', 'y'), false);
  st.failWrite = false;
  save();
  assert.equal(JSON.parse(st.map.get(STORE)).credit, true);
});

test('storage that does not exist at all', () => {
  useStorage(null);
  assert.doesNotThrow(() => load());
  assert.deepEqual(state.S, blank());
  assert.doesNotThrow(() => save());
  assert.equal(storeGet(STORE), '');
});
