import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  esc, fmt, num, r10, pad, clamp, uid, keyOf, parseKey, addDays, todayKey, wdIndex, longDate,
  shortDate, fmtD, validProfile, isKey, WD, WDS, MON, MEALS, ACT, FREQ, GOALS, LIMITS, ACTIVITIES,
} from '../model/util.js';

test('fmt writes German numbers independent of the system language', () => {
  const cases = [
    [[1234.5, 1], '1.234,5'],
    [[2.5], '3'],
    [[undefined, 1], '0,0'],
    [[null], '0'],
    [[1.75, 2], '1,75'],
    [[999], '999'],
    [[1000], '1.000'],
    [[1234567.891, 2], '1.234.567,89'],
    [[-2.5], '-3'],
    [[-1234.5, 1], '-1.234,5'],
    [[-0.04, 1], '0,0'],
    [[NaN, 1], '0,0'],
    [[Infinity], '0'],
    [['abc'], '0'],
    [['12.5', 1], '12,5'],
    [[1897.5, 0], '1.898'],
    [[0.05, 1], '0,1'],
    [[1e21], '1.000.000.000.000.000.000.000'],
    [[5, -1], '5'],
  ];
  for (const [args, want] of cases) assert.equal(fmt(...args), want, `fmt(${args.join(', ')})`);
});

test('num reads a decimal comma or point and the leading number', () => {
  const cases = [
    ['1.000', 1],
    ['82,4', 82.4],
    ['82,4 kg', 82.4],
    [',5', 0.5],
    ['1.000,5', 1],
    ['-3,5', -3.5],
    ['', 0],
    [null, 0],
    [undefined, 0],
    ['kg', 0],
    ['  7', 7],
    ['1,5,5', 1.5],
    ['2e3', 2000],
    ['1e999', 0],
    ['Infinity', 0],
    [42, 42],
    [{ toString: 'x' }, 0],
  ];
  for (const [input, want] of cases) assert.equal(num(input), want, `num(${String(input?.toString === 'x' ? 'obj' : input)})`);
});

test('esc replaces the five markup characters', () => {
  const cases = [
    [null, ''],
    [undefined, ''],
    [0, '0'],
    ['a<b', 'a&lt;b'],
    [`<img src=x onerror="alert('1')">&`, '&lt;img src=x onerror=&quot;alert(&#39;1&#39;)&quot;&gt;&amp;'],
    ['Müsli & Joghurt', 'Müsli &amp; Joghurt'],
    [{ toString: 1 }, ''],
  ];
  for (const [input, want] of cases) assert.equal(esc(input), want);
});

test('r10, pad and clamp', () => {
  assert.equal(r10(25), 30);
  assert.equal(r10(1897.5), 1900);
  assert.equal(r10(24.9), 20);
  assert.equal(pad(7), '07');
  assert.equal(pad(12), '12');
  assert.equal(clamp(5, 0, 3), 3);
  assert.equal(clamp(-1, 0, 3), 0);
  assert.equal(clamp(2, 0, 3), 2);
});

test('uid gives base-36 ids that differ', () => {
  const a = uid();
  const b = uid();
  assert.match(a, /^[0-9a-z]{9,13}$/);
  assert.notEqual(a, b);
});

test('addDays counts calendar days across summer time and month ends', () => {
  const cases = [
    ['2025-10-26', 1, '2025-10-27'],
    ['2025-03-31', -1, '2025-03-30'],
    ['2025-03-30', 1, '2025-03-31'],
    ['2025-10-27', -1, '2025-10-26'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2025-01-01', -1, '2024-12-31'],
    ['2025-03-07', 0, '2025-03-07'],
    ['2025-03-01', 365, '2026-03-01'],
    ['2025-03-10', -70, '2024-12-30'],
  ];
  for (const [k, n, want] of cases) assert.equal(addDays(k, n), want, `${k} ${n}`);
});

test('date keys and German dates', () => {
  const d = new Date(2025, 2, 7, 23, 59);
  assert.equal(keyOf(d), '2025-03-07');
  const p = parseKey('2025-03-07');
  assert.deepEqual([p.getFullYear(), p.getMonth(), p.getDate(), p.getHours(), p.getMinutes()], [2025, 2, 7, 0, 0]);
  assert.equal(keyOf(parseKey('2025-10-26')), '2025-10-26');
  assert.equal(longDate(d), 'Freitag, 7. März 2025');
  assert.equal(shortDate(d), '7. März 2025');
  assert.equal(fmtD('2025-03-07'), '07.03.');
  assert.equal(wdIndex(parseKey('2025-03-09')), 6);
  assert.equal(wdIndex(parseKey('2025-03-10')), 0);
  assert.ok(isKey('2024-02-29'));
  for (const bad of ['2025-02-29', '2025-13-01', '2025-3-7', '__proto__', '', 20250307, null]) {
    assert.equal(isKey(bad), false, String(bad));
  }
});

test('todayKey follows the clock', (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: new Date(2025, 2, 7, 0, 5) });
  assert.equal(todayKey(), '2025-03-07');
});

test('validProfile bounds', () => {
  const base = { age: 30, height: 180, weight: 80 };
  const cases = [
    [{}, true],
    [{ age: 13.9 }, false],
    [{ age: 14, height: 120, weight: 350 }, true],
    [{ age: 100, height: 230, weight: 30 }, true],
    [{ age: 101 }, false],
    [{ height: 231 }, false],
    [{ height: 119.9 }, false],
    [{ weight: 29.9 }, false],
    [{ weight: 350.1 }, false],
    [{ age: '30' }, false],
    [{ age: NaN }, false],
  ];
  for (const [over, want] of cases) assert.equal(validProfile({ ...base, ...over }), want, JSON.stringify(over));
  assert.equal(validProfile(null), false);
  assert.equal(validProfile(undefined), false);
});

test('name and option tables', () => {
  assert.equal(WD.length, 7);
  assert.equal(WD[6], 'Sonntag');
  assert.deepEqual(WDS, ['Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa', 'So']);
  assert.equal(MON[2], 'März');
  assert.deepEqual(MEALS.map((m) => m[0]), ['frueh', 'mittag', 'abend', 'snack']);
  assert.deepEqual(ACT.map((a) => a[0]), [1.2, 1.375, 1.55, 1.725]);
  assert.deepEqual(FREQ.map((a) => a[0]), [0, 1, 2, 3]);
  assert.deepEqual(GOALS.map((a) => a[0]), ['lose', 'keep', 'gain', 'fit']);
  assert.deepEqual(LIMITS, [['k', 'Knie'], ['r', 'Rücken'], ['s', 'Schultern']]);
  assert.equal(ACTIVITIES.length, 16);
  assert.deepEqual(ACTIVITIES.find((a) => a[0] === 'Schnell laufen'), ['Schnell laufen', 9.8]);
});
