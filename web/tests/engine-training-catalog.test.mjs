import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EXERCISES, MUSCLES, HOWTO } from '../engine/exercises.js';
import { ANIM } from '../engine/figures.js';

// The expected catalogue: name, slot, places, minimum level, excluding complaints, timed, animation.
const ROWS = [
  ['Kniebeuge mit Langhantel', 'squat', 'g', 2, 'kr', false, 'squat'],
  ['Beinpresse', 'squat', 'g', 1, '', false, 'squat'],
  ['Goblet Squat', 'squat', 'gk', 1, '', false, 'squat'],
  ['Hackenschmidt-Kniebeuge', 'squat', 'g', 2, 'k', false, 'squat'],
  ['Kniebeuge (Körpergewicht)', 'squat', 'b', 1, '', false, 'squat'],
  ['Sprungkniebeuge', 'squat', 'b', 2, 'k', false, 'jumpsquat'],
  ['Rumänisches Kreuzheben (Langhantel)', 'hinge', 'g', 2, 'r', false, 'hinge'],
  ['Kreuzheben', 'hinge', 'g', 2, 'r', false, 'hinge'],
  ['Rumänisches Kreuzheben (Kurzhanteln)', 'hinge', 'gk', 1, '', false, 'hinge'],
  ['Hip Thrust', 'hinge', 'g', 1, '', false, 'bridge'],
  ['Glute Bridge', 'hinge', 'kb', 1, '', false, 'bridge'],
  ['Einbeiniges Kreuzheben', 'hinge', 'kb', 2, 'r', false, 'hinge'],
  ['Ausfallschritte', 'lunge', 'gkb', 1, 'k', false, 'lunge'],
  ['Bulgarian Split Squat', 'lunge', 'gkb', 2, 'k', false, 'lunge'],
  ['Step-ups', 'lunge', 'gkb', 1, 'k', false, 'lunge'],
  ['Beinbeuger (Maschine)', 'legacc', 'g', 1, '', false, 'legcurl'],
  ['Beinstrecker (Maschine)', 'legacc', 'g', 1, 'k', false, 'legext'],
  ['Wandsitzen', 'legacc', 'kb', 1, 'k', true, 'wallsit'],
  ['Nordic Curl', 'legacc', 'b', 3, 'k', false, 'legcurl'],
  ['Wadenheben stehend', 'calf', 'gkb', 1, '', false, 'calf'],
  ['Bankdrücken (Langhantel)', 'pushH', 'g', 2, 's', false, 'bench'],
  ['Kurzhantel-Bankdrücken', 'pushH', 'gk', 1, '', false, 'bench'],
  ['Brustpresse (Maschine)', 'pushH', 'g', 1, '', false, 'bench'],
  ['Liegestütze', 'pushH', 'gkb', 1, '', false, 'pushup'],
  ['Dips', 'pushH', 'gb', 2, 's', false, 'dip'],
  ['Schrägbankdrücken (Kurzhanteln)', 'pushIncline', 'gk', 1, '', false, 'bench'],
  ['Butterfly (Maschine)', 'pushIncline', 'g', 1, '', false, 'fly'],
  ['Liegestütze mit erhöhten Füßen', 'pushIncline', 'b', 2, '', false, 'pushup'],
  ['Schulterdrücken (Kurzhanteln)', 'pushV', 'gk', 1, 's', false, 'press'],
  ['Military Press (Langhantel)', 'pushV', 'g', 2, 'rs', false, 'press'],
  ['Schulterpresse (Maschine)', 'pushV', 'g', 1, 's', false, 'press'],
  ['Pike Push-ups', 'pushV', 'b', 2, 's', false, 'pushup'],
  ['Seitheben (Kurzhanteln)', 'lateral', 'gk', 1, '', false, 'lateral'],
  ['Seitheben am Kabel', 'lateral', 'g', 2, '', false, 'lateral'],
  ['Y-T-Raises am Boden', 'lateral', 'b', 1, '', false, 'superman'],
  ['Latzug', 'pullV', 'g', 1, '', false, 'pull'],
  ['Assistierte Klimmzüge', 'pullV', 'g', 1, '', false, 'pull'],
  ['Klimmzüge', 'pullV', 'gb', 3, 's', false, 'pull'],
  ['Superman-Zug am Boden', 'pullV', 'kb', 1, '', false, 'superman'],
  ['Rudern am Kabel (sitzend)', 'pullH', 'g', 1, '', false, 'row'],
  ['Langhantelrudern', 'pullH', 'g', 2, 'r', false, 'row'],
  ['Einarmiges Kurzhantelrudern', 'pullH', 'gk', 1, '', false, 'row'],
  ['Tischrudern', 'pullH', 'b', 2, '', false, 'row'],
  ['Superman', 'pullH', 'b', 1, '', false, 'superman'],
  ['Face Pulls', 'rear', 'g', 1, '', false, 'row'],
  ['Reverse Flys (Kurzhanteln)', 'rear', 'gk', 1, '', false, 'lateral'],
  ['Reverse Snow Angels', 'rear', 'b', 1, '', false, 'superman'],
  ['Bizeps-Curls (Kurzhanteln)', 'biceps', 'gk', 1, '', false, 'curl'],
  ['Hammer Curls', 'biceps', 'gk', 1, '', false, 'curl'],
  ['Langhantel-Curls', 'biceps', 'g', 1, '', false, 'curl'],
  ['Kabel-Curls', 'biceps', 'g', 1, '', false, 'curl'],
  ['Rucksack-Curls', 'biceps', 'b', 1, '', false, 'curl'],
  ['Trizepsdrücken am Kabel', 'triceps', 'g', 1, '', false, 'pushdown'],
  ['French Press (Kurzhantel)', 'triceps', 'gk', 1, '', false, 'triceps'],
  ['Dips an der Bank', 'triceps', 'gkb', 1, 's', false, 'dip'],
  ['Enge Liegestütze', 'triceps', 'b', 2, '', false, 'pushup'],
  ['Plank (Unterarmstütz)', 'core', 'gkb', 1, '', true, 'plank'],
  ['Seitstütz', 'core', 'gkb', 1, '', true, 'plank'],
  ['Crunches', 'core', 'gkb', 1, '', false, 'crunch'],
  ['Russian Twists', 'core', 'gkb', 1, 'r', false, 'crunch'],
  ['Dead Bug', 'core', 'gkb', 1, '', false, 'crunch'],
  ['Mountain Climbers', 'core', 'gkb', 2, '', true, 'climber'],
  ['Hängendes Beinheben', 'core', 'g', 2, '', false, 'legraise'],
  ['Laufband (zügig, leichte Steigung)', 'cardio', 'g', 1, '', false, 'run'],
  ['Crosstrainer', 'cardio', 'g', 1, '', false, 'run'],
  ['Rudergerät', 'cardio', 'g', 2, '', false, 'run'],
  ['Fahrrad-Ergometer', 'cardio', 'g', 1, '', false, 'run'],
  ['Zügiges Gehen oder Joggen', 'cardio', 'kb', 1, '', false, 'walk'],
  ['Seilspringen in Intervallen', 'cardio', 'kb', 2, 'k', false, 'hop'],
  ['Hampelmann-Intervalle', 'cardio', 'kb', 1, '', false, 'jacks'],
];

const SLOTS = ['squat', 'hinge', 'lunge', 'legacc', 'calf', 'pushH', 'pushIncline', 'pushV', 'lateral',
  'pullV', 'pullH', 'rear', 'biceps', 'triceps', 'core', 'cardio'];

test('the catalogue holds every row in order with its fields', () => {
  assert.equal(EXERCISES.length, ROWS.length);
  EXERCISES.forEach((r, i) => {
    const [n, s, e, l, x, t, a] = ROWS[i];
    const want = { n, s, e, l };
    if (t) want.t = true;
    want.h = r.h;
    want.a = a;
    if (x) want.x = x;
    // Field order matters too: rows are copied into plans and compared as JSON elsewhere.
    assert.deepEqual(Object.entries(r), Object.entries(want), `row ${i + 1} ${n}`);
  });
});

test('the quoted hints are kept word for word and every other row has one German sentence', () => {
  const quoted = {
    'Wandsitzen': 'Rücken an der Wand, Knie im 90-Grad-Winkel halten.',
    'Kurzhantel-Bankdrücken': 'Zuhause ohne Bank: auf dem Boden drücken.',
    'Liegestütze': 'Körper wie ein Brett. Einsteiger: auf den Knien.',
    'Dips': 'Oberkörper leicht nach vorn, Zuhause zwischen zwei stabilen Stühlen.',
    'Klimmzüge': 'Zuhause mit Türrahmen-Stange, volle Bewegung.',
    'Tischrudern': 'Unter einem stabilen Tisch liegen und die Brust zur Kante ziehen.',
    'Rucksack-Curls': 'Rucksack mit Wasserflaschen als Gewicht.',
    'Seitstütz': 'Pro Seite, Hüfte nicht absinken lassen.',
    'Laufband (zügig, leichte Steigung)': 'Puls so, dass du dich noch unterhalten kannst.',
    'Seilspringen in Intervallen': '30 s springen, 30 s Pause.',
    'Hampelmann-Intervalle': '40 s Hampelmänner, 20 s Pause.',
  };
  for (const r of EXERCISES) {
    if (quoted[r.n]) assert.equal(r.h, quoted[r.n], r.n);
    else assert.match(r.h, /^[A-ZÄÖÜ][^.!?]{10,}\.$/, r.n);
  }
  assert.equal(new Set(EXERCISES.map((r) => r.h)).size, EXERCISES.length, 'no hint is reused');
});

test('names are unique and every animation key exists and is used', () => {
  assert.equal(new Set(EXERCISES.map((r) => r.n)).size, EXERCISES.length);
  const used = new Set(EXERCISES.map((r) => r.a));
  for (const r of EXERCISES) assert.ok(Object.hasOwn(ANIM, r.a), r.n);
  for (const k of Object.keys(ANIM)) assert.ok(used.has(k), k);
});

test('each slot has its label and three steps, in slot order', () => {
  assert.deepEqual(Object.keys(MUSCLES), SLOTS);
  assert.deepEqual(Object.keys(HOWTO), SLOTS);
  for (const s of SLOTS) {
    assert.equal(HOWTO[s].length, 3, s);
    for (const step of HOWTO[s]) assert.match(step, /\.$/, s);
  }
  assert.equal(MUSCLES.cardio, 'Ausdauer & Fettverbrennung');
  assert.equal(MUSCLES.hinge, 'Po, hintere Beine & unterer Rücken');
  assert.deepEqual(HOWTO.squat, ['Füße schulterbreit, Zehen leicht nach außen.',
    'Hüfte nach hinten unten, als ob du dich setzt.', 'Durch die ganze Fußsohle wieder hochdrücken.']);
  assert.deepEqual(HOWTO.cardio, ['Locker einsteigen.', 'Tempo so, dass du noch sprechen kannst.',
    'Am Ende langsam auslaufen.']);
});
