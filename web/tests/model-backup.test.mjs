import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import * as state from '../model/state.js';
import { load, OLD_STORE, PAGE_KEY, STORE } from '../model/state.js';
import { storeSet, setWritable, NOT_SAVED } from '../model/storage.js';
import { blank, blankProfile } from '../model/blank.js';
import { addFood, addAct, addWeight, dayData, setDay } from '../model/diary.js';
import {
  exportText, backupName, restoreText, resetAll, parseBackup, BACKUP_TYPE, NOT_A_BACKUP, TOO_LARGE, KEPT,
} from '../model/backup.js';
import { freshModel } from './helpers/model.mjs';

let st;
let calls;

beforeEach((t) => {
  ({ st, calls } = freshModel(t));
});

function fillState() {
  state.S.profile = { ...blankProfile(), sex: 'w', weight: 72.3, limits: ['k'], goal: 'gain', target: 76 };
  state.S.train = { level: 2, days: 5, place: 'k', minutes: 60, seed: 411 };
  addFood('2025-03-07', 'frueh', { n: 'Haferflocken', k: 370, p: 13.5, kh: 59, f: 7 }, 60);
  addAct('2025-03-07', 'Fußball', 90);
  setDay('2025-03-06', { ...dayData('2025-03-06'), trained: true, burned: 330, sets: { 'Bankdrücken': 3 }, water: 6 });
  addWeight('2025-03-07', 72.34);
  state.S.custom.unshift({ id: 'c1', n: 'Oma\'s Kuchen "süß"', c: 'Eigene', k: 410, p: 6, kh: 52, f: 19, pl: 'Stück', pg: 120 });
  state.S.credit = false;
  calls.length = 0;
}

test('file name and type', () => {
  assert.equal(backupName(), 'Quarn Fit Daten 2025-03-07.json');
  assert.equal(BACKUP_TYPE, 'application/json');
});

test('backup text layout', () => {
  fillState();
  const text = exportText();
  assert.ok(text.startsWith('{\n "v": 2,\n "profile": {\n  "sex": "w",'));
  assert.match(text, /"n": "Oma's Kuchen \\"süß\\""/);
  assert.match(text, /"Fußball"/);
  assert.match(text, /\n "custom": \[\n  \{\n   "id": "c1",/);
  state.S.weights = [];
  assert.match(exportText(), /"weights": \[\],/);
  assert.deepEqual(Object.keys(JSON.parse(text)), ['v', 'profile', 'train', 'diary', 'weights', 'custom', 'credit']);
});

test('export then restore gives the same document', () => {
  fillState();
  state.S.later = { kept: ['ä', 1] };
  const before = structuredClone(state.S);
  const text = exportText();
  state.S.profile.weight = 99;
  setDay('2025-03-07', dayData('2000-01-01'));
  assert.equal(restoreText(text), true);
  assert.deepEqual(state.S, before);
  assert.equal(exportText(), text);
  assert.deepEqual(JSON.parse(st.map.get(STORE)), before);
  assert.deepEqual(calls, [['go', 'heute'], ['toast', 'Daten geladen']]);
  load();
  assert.deepEqual(state.S, before);
});

test('acceptance rule: rejected files leave S and storage untouched', () => {
  fillState();
  state.S.credit = true;
  const { save } = state;
  save();
  const before = structuredClone(state.S);
  const saved = st.map.get(STORE);
  const rejected = [
    'not json', '', '[]', '[{"diary":{}}]', '{}', '{"diary":null}', '{"diary":0}', '{"diary":""}',
    '{"diary":false}', 'null', '42', '"diary"', '{"diary":"abc"}', '{"diary":[1]}', '{"diary":true}',
    '{"diary":{},"profile":"x"}', '{"diary":{},"profile":[]}', '{"diary":{},"weights":{}}',
    '{"diary":{},"custom":"x"}', '{"diary":{},"train":5}', '{"diary":{}}x',
  ];
  for (const text of rejected) {
    calls.length = 0;
    assert.equal(restoreText(text), false, text);
    assert.deepEqual(calls, [['toast', NOT_A_BACKUP]], text);
    assert.deepEqual(state.S, before, text);
    assert.equal(st.map.get(STORE), saved, text);
  }
});

test('accepted files are completed with defaults', () => {
  const cases = [
    ['empty diary right after setup', '{"diary":{}}', (S) => assert.deepEqual(S, blank())],
    ['profile null', '{"diary":{},"profile":null}', (S) => assert.equal(S.profile, null)],
    ['profile without limits', '{"diary":{},"profile":{"weight":70}}', (S) => {
      assert.deepEqual(S.profile.limits, []);
      assert.equal(S.profile.startDate, '2025-03-07');
      assert.equal(S.profile.weight, 70);
    }],
    ['train with days only', '{"diary":{},"train":{"days":5}}', (S) => assert.deepEqual(S.train,
      { level: 1, days: 5, place: 'g', minutes: 45, seed: 0 })],
    ['v set to 2', '{"diary":{},"v":7}', (S) => assert.equal(S.v, 2)],
    ['unknown member travels', '{"diary":{},"zz":{"a":1}}', (S) => assert.deepEqual(S.zz, { a: 1 })],
  ];
  for (const [name, text, check] of cases) {
    assert.equal(restoreText(text), true, name);
    check(state.S);
    assert.deepEqual(JSON.parse(st.map.get(STORE)), JSON.parse(JSON.stringify(state.S)), name);
  }
  restoreText('{"diary":{},"zz":{"a":1}}');
  assert.match(exportText(), /"credit": true,\n "zz": \{\n  "a": 1\n \}\n\}$/);
});

test('a restore or reset that cannot be stored changes nothing and says so', () => {
  const cases = [
    ['restore, quota full', true, () => restoreText('{"diary":{},"credit":false}'), TOO_LARGE],
    ['restore, storage broken', new TypeError('gone'), () => restoreText('{"diary":{}}'), NOT_SAVED + ' ' + KEPT],
    ['reset, storage broken', new TypeError('gone'), resetAll, NOT_SAVED + ' ' + KEPT],
    // The shell said the disk under the storage cannot be written: storage itself would take it.
    ['restore, disk not writable', 'disk', () => restoreText('{"diary":{}}'), NOT_SAVED + ' ' + KEPT],
    ['reset, disk not writable', 'disk', resetAll, NOT_SAVED + ' ' + KEPT],
  ];
  fillState();
  state.save();
  const saved = st.map.get(STORE);
  const before = structuredClone(state.S);
  for (const [name, failure, run, message] of cases) {
    st.failWrite = failure !== 'disk' && failure;
    setWritable(failure !== 'disk');
    calls.length = 0;
    assert.equal(run(), false, name);
    assert.deepEqual(calls, [['toast', message]], name);
    assert.deepEqual(state.S, before, name);
    assert.equal(st.map.get(STORE), saved, name);
  }
  st.failWrite = false;
  setWritable(true);
  assert.equal(restoreText('{"diary":{},"credit":false}'), true);
  assert.equal(state.S.profile, null);
  assert.equal(JSON.parse(st.map.get(STORE)).credit, false);
});

test('reset stores the blank document and keeps the page key and the older document', () => {
  fillState();
  storeSet(PAGE_KEY, 'profil');
  st.map.set(OLD_STORE, JSON.stringify({ profile: { weight: 90 } }));
  resetAll();
  assert.deepEqual(state.S, blank());
  assert.deepEqual(JSON.parse(st.map.get(STORE)), blank());
  assert.deepEqual(calls.slice(-2), [['resetWizard'], ['render']]);
  assert.equal(st.map.get(PAGE_KEY), 'profil');
  load();
  assert.equal(state.S.profile, null, 'the older document is not migrated again');
});

test('parseBackup is pure', () => {
  fillState();
  const before = structuredClone(state.S);
  assert.equal(parseBackup('{"diary":{}}').profile, null);
  assert.equal(parseBackup('nope'), null);
  assert.deepEqual(state.S, before);
  assert.deepEqual(calls, []);
});
