// Daily suggestions of the today page: a short list of cards computed from
// the state, the day shown and the clock, each with buttons that do the
// suggested thing at once.
import { esc, fmt, r10, keyOf, parseKey, MEALS } from '../model/util.js';
import { S } from '../model/state.js';
import { hooks } from '../model/hooks.js';
import { dayData, setDay, totals, addFood, addAct, dayProgress } from '../model/diary.js';
import { calc, dayGoal } from './energy.js';
import { foodByName } from './foods.js';
import { MEAL_SHARE, ideaRot, ideaKcal, suggestIdea, applyIdea, ideaText } from './ideas.js';

// What the suggestions need from the interface and the training engine. The
// interface fills these at start, since the engine imports nothing above it
// (toasts go through the model's hooks, like those of addAct):
//   planFor(k)      → the PlanDay of the date key k
//   startWorkout(k) → opens the workout of the day k
//   weightDialog()  → opens the weight dialog
export const ui = {
  planFor: null,
  startWorkout() {},
  weightDialog() {},
};

const MEAL_ORDER = ['frueh', 'mittag', 'abend', 'snack'];
const WALK = 'Spazieren gehen';
const WALK_MET = 3.5;
const HOUR_MS = 3600000;

// "Idee fürs Snacken" reads better than the label "Snacks".
const mealLabel = (m) => (m === 'snack' ? 'Snacken' : MEALS.find(([id]) => id === m)[1]);

// The meal the hour belongs to.
const hourMeal = (h) => (h < 11 ? 'frueh' : h < 15 ? 'mittag' : h < 21 ? 'abend' : 'snack');

function nextMeal(items, isToday, h) {
  const empty = MEAL_ORDER.filter((m) => !items.some((it) => it.meal === m));
  if (isToday) {
    // Meals of hours already past are not offered again, except snacks.
    const from = MEAL_ORDER.indexOf(hourMeal(h));
    const due = empty.find((m) => m === 'snack' || MEAL_ORDER.indexOf(m) >= from);
    if (due) return due;
  }
  return empty[0];
}

const card = (ic, t, d, b = []) => ({ ic, t, d, b });

export function suggestions(k, now = new Date()) {
  const p = S.profile;
  const c = calc(p);
  const d = dayData(k);
  const eaten = totals(k);
  const isToday = keyOf(now) === k;
  const h = now.getHours();
  const left = dayGoal(k) - eaten.k;
  const out = [];

  // 1. Training or rest.
  const plan = ui.planFor ? ui.planFor(k) : null;
  if (plan && plan.rest) {
    const walked = d.acts.some((a) => String(a.type).toLowerCase().includes('gehen'));
    if (!walked) {
      out.push(card('run', 'Ruhetag – aktiv erholen',
        `30 Minuten spazieren gehen bringt den Kreislauf in Schwung und verbrennt ca. ${fmt(r10(WALK_MET * p.weight * 0.5))} kcal.`,
        [['Als erledigt eintragen', () => addAct(k, WALK, 30)]]));
    }
  } else if (plan && !d.trained) {
    const prog = dayProgress(k, plan);
    const started = prog.done > 0;
    let text = `${plan.ex.length} Übungen · ca. ${esc(S.train.minutes)} Min.`;
    if (started) text += ` · ${prog.done} von ${prog.all} Sätzen geschafft`;
    out.push(card('training', `Training: ${esc(plan.name)}`, text,
      [[started ? 'Weitermachen' : 'Training starten', () => ui.startWorkout(k)]]));
  }

  // 2. Next meal idea, scaled to what the meal may still take.
  const m = nextMeal(d.items, isToday, h);
  if (m && left > 150) {
    const budget = m === 'snack'
      ? Math.min(left, c.target * 0.12)
      : Math.min(left, c.target * MEAL_SHARE[m] * 1.1);
    const pick = suggestIdea(m, budget);
    if (pick) {
      const { x, f } = pick;
      const kc = ideaKcal(x, f);
      out.push(card('food', `Idee fürs ${mealLabel(m)}: ${esc(x.n)}`,
        `${ideaText(x, f)} – ca. <b>${fmt(kc.k)} kcal</b> · ${fmt(kc.p)} g Eiweiß`,
        [
          ['Übernehmen', () => { applyIdea(k, m, x, f); hooks.toast(`${esc(x.n)} eingetragen`); }],
          ['Andere Idee', () => { ideaRot[m] = (ideaRot[m] || 0) + 1; }],
        ]));
    }
  }

  // 3. Protein, once the day has started and, for today, from the afternoon.
  const gap = c.prot - eaten.p;
  if (eaten.k > 0 && gap > 25 && (!isToday || h >= 14)) {
    out.push(card('bolt', `Dir fehlen noch ${fmt(gap)} g Eiweiß`,
      'Eiweiß hält satt und schützt deine Muskeln. Schnell gemacht: 250 g Skyr = 28 g Eiweiß.',
      [['Skyr eintragen', () => {
        const skyr = foodByName('Skyr');
        if (skyr) addFood(k, 'snack', skyr, 250);
        hooks.toast('Skyr eingetragen');
      }]]));
  }

  // 4. Water, for today only from 10 o'clock on.
  const glasses = c.water / 250;
  if (d.water < glasses && (!isToday || h >= 10)) {
    out.push(card('drop', `Noch ${glasses - d.water} Gläser Wasser`,
      `Ziel heute: ${fmt(c.water / 1000, 1)} Liter. Ein Glas = 250 ml.`,
      [['+1 Glas', () => {
        const day = dayData(k);
        day.water += 1;
        setDay(k, day);
      }]]));
  }

  // 5. Over the goal.
  if (left < -150) {
    out.push(card('flame', `${fmt(-left)} kcal über dem Ziel`,
      `Kein Drama. Ein Spaziergang von 45 Minuten verbrennt ca. ${fmt(r10(WALK_MET * p.weight * 0.75))} kcal.`,
      [['45 Min. gehen eintragen', () => addAct(k, WALK, 45)]]));
  }

  // 6. Weighing, once a week, counted from midnight of the latest entry's day.
  if (isToday) {
    const weights = Array.isArray(S.weights) ? S.weights : [];
    const latest = weights.reduce((a, w) => (a === null || w.d > a ? w.d : a), null);
    if (latest === null || now.getTime() - parseKey(latest).getTime() >= 7 * 24 * HOUR_MS) {
      out.push(card('scale', 'Zeit zum Wiegen',
        'Einmal pro Woche morgens wiegen – so siehst du unter Fortschritt, ob du deinem Ziel näher kommst.',
        [['Gewicht eintragen', () => ui.weightDialog()]]));
    }
  }

  // 7. All fine.
  if (!out.length) out.push(card('check', 'Alles im Plan', 'Du bist heute auf Kurs. Weiter so!'));
  return out;
}
