import { test } from 'node:test';
import assert from 'node:assert/strict';
import { S } from '../model/state.js';
import { blankProfile } from '../model/blank.js';
import { EXERCISES } from '../engine/exercises.js';
import { buildPlan, SCHEDULE, SPLIT, TPL, CARDIO } from '../engine/plan.js';

const BY_NAME = new Map(EXERCISES.map((r) => [r.n, r]));
const LIMIT_SETS = [[], ['k'], ['r'], ['s'], ['k', 'r'], ['k', 's'], ['r', 's'], ['k', 'r', 's']];
const SEEDS = [0, 1, 2, 3, 4, 5, 6, 13, 996];

// True when the slot has a row at this place and level that no complaint excludes; then the
// generator must not reach above the user's level.
const levelRowExists = (slot, place, level, limits) => EXERCISES.some((r) => r.s === slot && r.e.includes(place)
  && r.l <= level && !(r.x && limits.some((c) => r.x.includes(c))));

test('every combination of settings gives a sound week', () => {
  for (const level of [1, 2, 3]) for (const days of [2, 3, 4, 5, 6]) for (const place of ['g', 'k', 'b'])
  for (const minutes of [30, 45, 60, 90, 50]) for (const goal of ['lose', 'keep', 'gain', 'fit'])
  for (const limits of LIMIT_SETS) for (const seed of SEEDS) {
    S.train = { level, days, place, minutes, seed };
    S.profile = { ...blankProfile(), goal, limits };
    const week = buildPlan();
    const ctx = `level ${level} days ${days} place ${place} min ${minutes} ${goal} [${limits}] seed ${seed}`;

    assert.equal(week.length, 7, ctx);
    assert.equal(week[6].rest, true, ctx);
    const trainDays = week.flatMap((d, wd) => (d.rest ? [] : [wd]));
    assert.deepEqual(trainDays, SCHEDULE[days], ctx);

    const cnt = { 30: 4, 45: 5, 60: 6, 90: 7 }[minutes] ?? 5;
    const n = goal === 'lose' ? Math.max(4, cnt - 1) : cnt;
    const finisher = goal === 'lose' || goal === 'fit';

    week.forEach((day, wd) => {
      if (day.rest) return;
      assert.equal(day.type, SPLIT[days][SCHEDULE[days].indexOf(wd)], ctx);
      const strength = day.ex.filter((x) => !x.cardio);
      const cardio = day.ex.filter((x) => x.cardio);
      assert.ok(strength.length <= n, ctx);
      assert.ok(strength.length >= 1, ctx);
      assert.equal(cardio.length, finisher ? 1 : 0, ctx);
      if (cardio.length) {
        assert.equal(day.ex.at(-1), cardio[0], ctx);
        assert.equal(cardio[0].reps, `${CARDIO[minutes] ?? 15} Min. locker`, ctx);
      }
      assert.equal(new Set(strength.map((x) => x.n)).size, strength.length, `${ctx} repeats on ${wd}`);

      // Strength exercises follow the template's slot order.
      const slots = TPL[day.type].slots;
      let at = 0;
      for (const x of strength) {
        while (at < slots.length && slots[at] !== x.s) at++;
        assert.ok(at < slots.length, `${ctx} ${x.n} out of slot order`);
        at++;
      }

      for (const x of day.ex) {
        const r = BY_NAME.get(x.n);
        assert.ok(r, x.n);
        assert.equal(x.s, x.cardio ? 'cardio' : r.s);
        assert.equal(r.s === 'cardio', !!x.cardio, x.n);
        assert.ok(r.e.includes(place), `${ctx} ${x.n} does not fit the place`);
        assert.ok(!(r.x && limits.some((c) => r.x.includes(c))), `${ctx} ${x.n} hurts`);
        assert.ok(r.l <= level || !levelRowExists(r.s, place, level, limits), `${ctx} ${x.n} above level`);
      }
    });
  }
});
