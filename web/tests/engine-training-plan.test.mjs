import { test } from 'node:test';
import assert from 'node:assert/strict';
import { S } from '../model/state.js';
import { blankProfile } from '../model/blank.js';
import {
  buildPlan, planFor, sessionKcal, freqLevel, restSecs, pick, candidates, dose, COUNT, CARDIO,
} from '../engine/plan.js';

const TRAIN = { level: 1, days: 3, place: 'g', minutes: 45, seed: 0 };

// Puts the given settings into the state document; profile null means "no setup yet".
function setup(train = {}, profile = {}) {
  S.train = { ...TRAIN, ...train };
  S.profile = profile === null ? null : { ...blankProfile(), ...profile };
  return buildPlan();
}

const names = (day) => day.ex.map((x) => x.n);
const strength = (day) => day.ex.filter((x) => !x.cardio);
const kinds = (week) => week.map((d) => (d.rest ? '-' : d.type)).join(' ');

test('the default week for losing weight', () => {
  const week = setup({}, { goal: 'lose', limits: [] });
  assert.equal(week.length, 7);
  const fin = 'Laufband (zügig, leichte Steigung)';
  const want = [
    ['Ganzkörper A', ['Beinpresse', 'Liegestütze', 'Latzug', 'Hip Thrust', fin]],
    null,
    ['Ganzkörper B', ['Rumänisches Kreuzheben (Kurzhanteln)', 'Einarmiges Kurzhantelrudern',
      'Schrägbankdrücken (Kurzhanteln)', 'Step-ups', fin]],
    null,
    ['Ganzkörper A', ['Goblet Squat', 'Liegestütze', 'Assistierte Klimmzüge', 'Rumänisches Kreuzheben (Kurzhanteln)', fin]],
    null,
    null,
  ];
  week.forEach((day, wd) => {
    if (!want[wd]) {
      assert.deepEqual(day, { rest: true, name: 'Aktive Erholung', text: '30–45 Min. zügig spazieren gehen' });
      return;
    }
    assert.equal(day.rest, false);
    assert.equal(day.name, want[wd][0]);
    assert.deepEqual(names(day), want[wd][1]);
    for (const x of strength(day)) {
      assert.deepEqual([x.sets, x.reps, x.rest, x.sec], [3, '12–15 Wdh.', '45–60 s Pause', 50], x.n);
      assert.equal('cardio' in x, false);
    }
    assert.deepEqual(day.ex.at(-1), {
      n: fin, h: 'Puls so, dass du dich noch unterhalten kannst.', a: 'run', s: 'cardio',
      sets: 1, reps: '15 Min. locker', rest: '', sec: 0, cardio: true,
    });
  });
  // Field order of a strength exercise, as the views and JSON dumps see it.
  assert.deepEqual(Object.keys(week[0].ex[0]), ['n', 'h', 'a', 's', 'sets', 'reps', 'rest', 'sec']);
  assert.equal(week[0].type, 'A');
  assert.equal(week[0].ex[0].s, 'squat');
  assert.equal(week[0].ex[0].a, 'squat');
});

test('five and six days follow their splits, and repeated templates take their second occurrence', () => {
  assert.equal(kinds(setup({ days: 5 })), 'P Z B2 - U L -');
  const six = setup({ days: 6 });
  assert.equal(kinds(six), 'P Z B2 P Z B2 -');
  assert.deepEqual(six.map((d) => d.name).slice(0, 3),
    ['Push · Brust, Schultern, Trizeps', 'Pull · Rücken, Bizeps', 'Beine & Bauch']);
  // Gym, level 1: the walk for the second P day starts 3 places later (occurrence 1).
  assert.deepEqual(names(six[0]).slice(0, 4),
    ['Kurzhantel-Bankdrücken', 'Schulterpresse (Maschine)', 'Schrägbankdrücken (Kurzhanteln)', 'Seitheben (Kurzhanteln)']);
  assert.deepEqual(names(six[3]).slice(0, 4),
    ['Kurzhantel-Bankdrücken', 'Schulterdrücken (Kurzhanteln)', 'Butterfly (Maschine)', 'Seitheben (Kurzhanteln)']);
  assert.deepEqual(names(six[4]).slice(0, 4),
    ['Assistierte Klimmzüge', 'Rudern am Kabel (sitzend)', 'Reverse Flys (Kurzhanteln)', 'Langhantel-Curls']);
  assert.deepEqual(names(six[5]).slice(0, 4),
    ['Goblet Squat', 'Rumänisches Kreuzheben (Kurzhanteln)', 'Step-ups', 'Beinbeuger (Maschine)']);
});

test('the finisher walks with occurrence plus weekday', () => {
  // Without equipment at level 1 there are two cardio rows, so the parity of o + wd decides.
  const list = candidates('cardio', 'b', 1, []);
  assert.deepEqual(list.map((r) => r.n), ['Zügiges Gehen oder Joggen', 'Hampelmann-Intervalle']);
  const week = setup({ days: 6, place: 'b' }, { goal: 'fit' });
  // Occurrences 0, 0, 0, 1, 1, 1 for P Z B2 P Z B2: o + wd = 0, 1, 2, 4, 5, 6.
  assert.deepEqual(week.slice(0, 6).map((d) => d.ex.at(-1).n), [0, 1, 0, 0, 1, 0].map((i) => list[i].n));
  // A seed moves the walk by 7 × seed places: one step flips the parity.
  const seeded = setup({ days: 6, place: 'b', seed: 1 }, { goal: 'fit' });
  assert.deepEqual(seeded.slice(0, 6).map((d) => d.ex.at(-1).n), [1, 0, 1, 1, 0, 1].map((i) => list[i].n));
});

test('"gain" gives the first two exercises the heavy dose, by position not by slot', () => {
  const two = setup({ level: 2, days: 4, place: 'b', minutes: 90 }, { goal: 'gain' });
  for (const day of two.filter((d) => !d.rest)) {
    assert.equal(day.ex.some((x) => x.cardio), false);
    day.ex.forEach((x, i) => {
      const heavy = i < 2;
      assert.equal(x.sets, heavy ? 4 : 3, x.n);
      assert.equal(x.sec, heavy ? 120 : 90, x.n);
      assert.equal(x.rest, heavy ? '2 Min. Pause' : '90 s Pause', x.n);
      const timed = ['Wandsitzen', 'Plank (Unterarmstütz)', 'Seitstütz', 'Mountain Climbers'].includes(x.n);
      assert.equal(x.reps, timed ? '40–60 s' : heavy ? '6–8 Wdh.' : '8–12 Wdh.', x.n);
    });
  }
  assert.ok(two[1].ex.some((x) => x.n === 'Wandsitzen'), 'a timed exercise is covered');
  assert.equal(two[2].name, 'Erholung');
  assert.equal(two[2].text, 'Pause – Muskeln wachsen in der Erholung');

  const one = setup({ level: 1 }, { goal: 'gain' });
  assert.deepEqual(one[0].ex.slice(0, 3).map((x) => [x.sets, x.reps, x.rest, x.sec]), [
    [3, '8–12 Wdh.', '2 Min. Pause', 120], [3, '8–12 Wdh.', '2 Min. Pause', 120], [3, '8–12 Wdh.', '90 s Pause', 90]]);

  // The pushV slot is dropped under a shoulder complaint; the second exercise still gets 4 sets.
  const dropped = setup({ level: 3, days: 5, place: 'b' }, { goal: 'gain', limits: ['s'] });
  assert.deepEqual(dropped[0].ex.slice(0, 3).map((x) => [x.s, x.sets]), [['pushH', 4], ['pushIncline', 4], ['lateral', 3]]);
});

test('dose table', () => {
  const cases = [
    ['lose', 1, 0, false, [3, '12–15 Wdh.', '45–60 s Pause', 50]],
    ['fit', 3, 5, true, [3, '30–40 s', '45–60 s Pause', 50]],
    ['gain', 2, 1, false, [4, '6–8 Wdh.', '2 Min. Pause', 120]],
    ['gain', 3, 0, true, [4, '40–60 s', '2 Min. Pause', 120]],
    ['gain', 1, 1, false, [3, '8–12 Wdh.', '2 Min. Pause', 120]],
    ['gain', 3, 2, false, [3, '8–12 Wdh.', '90 s Pause', 90]],
    ['gain', 1, 2, true, [3, '40–60 s', '90 s Pause', 90]],
    ['keep', 2, 0, false, [3, '10–12 Wdh.', '60–90 s Pause', 75]],
    ['keep', 2, 0, true, [3, '40–60 s', '60–90 s Pause', 75]],
    ['bulk', 2, 0, false, [3, '10–12 Wdh.', '60–90 s Pause', 75]],
  ];
  for (const [goal, level, k, timed, want] of cases) {
    const d = dose(goal, level, k, timed);
    assert.deepEqual([d.sets, d.reps, d.rest, d.sec], want, `${goal} ${level} ${k} ${timed}`);
  }
});

test('a knee complaint empties the lunge slot and a shoulder complaint the pushV slot at every place', () => {
  for (const place of ['g', 'k', 'b']) {
    for (const level of [1, 2, 3]) {
      assert.deepEqual(candidates('lunge', place, level, ['k']), [], `lunge ${place} ${level}`);
      assert.deepEqual(candidates('pushV', place, level, ['s']), [], `pushV ${place} ${level}`);
      for (const days of [2, 3, 4, 5, 6]) {
        const knee = setup({ days, place, level, minutes: 90 }, { goal: 'keep', limits: ['k'] });
        const shoulder = setup({ days, place, level, minutes: 90 }, { goal: 'keep', limits: ['s'] });
        for (const d of knee) for (const x of d.ex || []) assert.ok(x.s !== 'lunge' && x.n !== 'Sprungkniebeuge', x.n);
        for (const d of shoulder) for (const x of d.ex || []) assert.ok(x.s !== 'pushV' && x.n !== 'Dips', x.n);
      }
    }
  }
  // Back: the barbell squat goes (codes "kr"), the dumbbell version stays.
  const back = candidates('squat', 'g', 3, ['r']).map((r) => r.n);
  assert.ok(!back.includes('Kniebeuge mit Langhantel'));
  assert.ok(back.includes('Hackenschmidt-Kniebeuge'));
});

test('without equipment a beginner gets level-2 stand-ins through the level-free list', () => {
  assert.deepEqual(candidates('pushV', 'b', 1, []).map((r) => r.n), ['Pike Push-ups']);
  assert.deepEqual(candidates('pushIncline', 'b', 1, []).map((r) => r.n), ['Liegestütze mit erhöhten Füßen']);
  // The first list wins as soon as it has a row: no level-3 pull-ups for a level-1 gym user.
  assert.deepEqual(candidates('pullV', 'g', 1, []).map((r) => r.n), ['Latzug', 'Assistierte Klimmzüge']);
  const week = setup({ place: 'b', minutes: 90 }, { goal: 'keep' });
  assert.ok(names(week[0]).includes('Pike Push-ups'));
  assert.ok(names(week[2]).includes('Liegestütze mit erhöhten Füßen'));
});

test('a dropped slot still advances the slot counter', () => {
  // Gym, level 1, shoulder complaint: pushV (slot 1) is dropped, so pushIncline walks with k = 2,
  // not 1: start (2 × 5) mod 2 = 0 picks the incline press, not the butterfly.
  const week = setup({ days: 5 }, { goal: 'keep', limits: ['s'] });
  assert.deepEqual(names(week[0]), ['Kurzhantel-Bankdrücken', 'Schrägbankdrücken (Kurzhanteln)',
    'Seitheben (Kurzhanteln)', 'Trizepsdrücken am Kabel', 'French Press (Kurzhantel)']);
});

test('the lower-body template without equipment skips its second legacc slot', () => {
  const week = setup({ days: 4, place: 'b', minutes: 90 }, { goal: 'keep' });
  for (const day of [week[1], week[4]]) {
    assert.equal(day.type, 'L');
    assert.deepEqual(day.ex.map((x) => x.s), ['squat', 'hinge', 'lunge', 'legacc', 'calf', 'core', 'core']);
    assert.equal(day.ex[3].n, 'Wandsitzen');
    assert.equal(day.ex[4].n, 'Wadenheben stehend');
  }
});

test('the push day without equipment and with a shoulder complaint holds five exercises at every level', () => {
  for (const level of [1, 2, 3]) {
    const week = setup({ days: 5, place: 'b', level, minutes: 90 }, { goal: 'keep', limits: ['s'] });
    assert.equal(week[0].type, 'P');
    assert.deepEqual(week[0].ex.map((x) => x.s), ['pushH', 'pushIncline', 'lateral', 'triceps', 'core'], `level ${level}`);
    assert.equal(week[0].ex[3].n, 'Enge Liegestütze');
  }
});

test('seeds move every walk by seven places per step; single candidates never change', () => {
  const list = candidates('core', 'g', 3, []);
  assert.equal(list.length, 7);
  const used = new Set();
  // With seven candidates a seed step of 7 places lands on the same row.
  assert.equal(pick(list, 1, 0, 0, used), pick(list, 0, 0, 0, used));
  const three = candidates('pushH', 'g', 1, []);
  for (const seed of [0, 1, 2, 3, 996]) {
    assert.equal(pick(three, seed, 0, 0, used), three[(seed * 7) % 3], `seed ${seed}`);
    assert.equal(pick(three, seed, 1, 2, used), three[(seed * 7 + 3 + 10) % 3], `seed ${seed}`);
  }
  // Negative arithmetic still yields an index inside the list; used names are skipped cyclically.
  assert.equal(pick(three, -1, 0, 0, used), three[2]);
  assert.equal(pick(three, 0, 0, 0, new Set([three[0].n])), three[1]);
  assert.equal(pick(three, 0, 0, 0, new Set(three.map((r) => r.n))), null);
  assert.equal(pick([], 5, 0, 0, used), null);

  const seed0 = setup({ seed: 0 });
  const seed1 = setup({ seed: 1 });
  assert.equal(seed0[0].ex[0].n, 'Beinpresse');
  assert.equal(seed1[0].ex[0].n, 'Goblet Squat');
  for (const seed of [0, 1, 2, 500, 996]) {
    for (const place of ['g', 'k', 'b']) {
      const week = setup({ seed, days: 4, place }, { goal: 'keep' });
      assert.equal(week[1].ex.find((x) => x.s === 'calf').n, 'Wadenheben stehend', `${seed} ${place}`);
    }
  }
});

test('minutes and days outside their sets', () => {
  assert.equal(COUNT[50], undefined);
  assert.equal(CARDIO[50], undefined);
  const lose = setup({ minutes: 50 }, { goal: 'lose' });
  assert.equal(strength(lose[0]).length, 4);
  assert.equal(lose[0].ex.at(-1).reps, '15 Min. locker');
  const keep = setup({ minutes: 'toString' }, { goal: 'keep' });
  assert.equal(keep[0].ex.length, 5);

  for (const [days, want] of [[0, 'A - - B - - -'], [1, 'A - - B - - -'], [-3, 'A - - B - - -'], ['x', 'A - - B - - -'],
    [undefined, 'A - - B - - -'], [4.7, 'U L - U L - -'], [9, 'P Z B2 P Z B2 -'], ['5', 'P Z B2 - U L -']]) {
    assert.equal(kinds(setup({ days })), want, `days ${days}`);
  }

  for (const [minutes, n, fin] of [[30, 4, '10 Min. locker'], [45, 4, '15 Min. locker'], [60, 5, '20 Min. locker'], [90, 6, '25 Min. locker']]) {
    const week = setup({ minutes, days: 2 }, { goal: 'lose' });
    assert.equal(strength(week[0]).length, n, `lose ${minutes}`);
    assert.equal(week[0].ex.at(-1).reps, fin);
  }
  for (const [minutes, n] of [[30, 4], [45, 5], [60, 6], [90, 7]]) {
    assert.equal(setup({ minutes, days: 2 }, { goal: 'gain' })[0].ex.length, n, `gain ${minutes}`);
  }
});

test('goals decide finisher and rest days; no profile plans as "lose"', () => {
  for (const [goal, finisher, rest] of [['lose', true, 'Aktive Erholung'], ['fit', true, 'Aktive Erholung'],
    ['keep', false, 'Erholung'], ['gain', false, 'Erholung'], ['other', false, 'Erholung']]) {
    const week = setup({}, { goal });
    assert.equal(week[0].ex.some((x) => x.cardio), finisher, goal);
    assert.equal(week[6].name, rest, goal);
  }
  const none = setup({}, null);
  assert.equal(none[1].name, 'Aktive Erholung');
  assert.equal(none[0].ex.length, 5);
  // Missing complaint list counts as none.
  assert.deepEqual(setup({}, { limits: undefined }), setup({}, {}));
});

test('buildPlan changes nothing in the state document', () => {
  setup({ days: 5, seed: 3 }, { goal: 'gain', limits: ['k'] });
  const before = JSON.stringify(S);
  buildPlan();
  buildPlan();
  assert.equal(JSON.stringify(S), before);
});

test('planFor takes the weekday of the date key', () => {
  setup({}, { goal: 'lose' });
  const week = buildPlan();
  // 2025-03-03 is a Monday; 2025-03-09 a Sunday; 2025-10-27 a Monday after the clock change.
  assert.deepEqual(planFor('2025-03-03'), week[0]);
  assert.deepEqual(planFor('2025-03-07'), week[4]);
  assert.deepEqual(planFor('2025-03-09'), week[6]);
  assert.deepEqual(planFor('2025-10-27'), week[0]);
  assert.equal(planFor('2025-03-09').rest, true);
});

test('kcal of a session, the starting level and rest seconds', () => {
  setup({ minutes: 45 }, { weight: 80 });
  assert.equal(sessionKcal(), 330);
  setup({ minutes: 90 }, { weight: 61 });
  assert.equal(sessionKcal(), 500); // 503.25 → 500
  setup({ minutes: 45 }, null);
  assert.equal(sessionKcal(), 0);

  assert.deepEqual([0, 1, 2, 3, 4, undefined, null, 2.5, '2'].map(freqLevel), [1, 1, 2, 3, 3, 1, 1, 1, 2]);

  assert.equal(restSecs({ sec: 90 }), 90);
  assert.equal(restSecs({ sec: 0 }), 0);
  assert.equal(restSecs({}), 0);
  setup({}, { goal: 'lose' });
  assert.equal(restSecs(planFor('2025-03-03').ex.at(-1)), 0);
});
