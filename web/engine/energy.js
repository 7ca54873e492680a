// Energy, macronutrient and water targets, weight-change rate, BMI and the
// goal forecast. Nothing here is stored: views call these on every redraw.
import { r10, clamp } from '../model/util.js';
import { S } from '../model/state.js';
import { movedKcal } from '../model/diary.js';

const KCAL_PER_KG = 7700;

export function calc(p) {
  if (!p) return null;
  const male = p.sex === 'm';
  const bmr = 10 * p.weight + 6.25 * p.height - 5 * p.age + (male ? 5 : -161);
  const tdee = bmr * p.activity;
  let target = tdee;
  let floored = false;
  if (p.goal === 'lose') {
    target = tdee - (p.rate * KCAL_PER_KG) / 7;
    // The limit is compared unrounded; only the result goes to tens.
    const limit = Math.max(bmr, male ? 1500 : 1200);
    if (target < limit) {
      target = limit;
      floored = true;
    }
  } else if (p.goal === 'gain') {
    target = tdee + (p.rate * KCAL_PER_KG) / 7;
  }
  target = r10(target);
  const prot = Math.round(p.weight * (p.goal === 'lose' ? 2.0 : p.goal === 'gain' ? 1.8 : 1.6));
  const fat = Math.round((target * 0.28) / 9);
  const carb = Math.max(0, Math.round((target - prot * 4 - fat * 9) / 4));
  const water = clamp(Math.round((p.weight * 33) / 250) * 250, 1500, 3000);
  return { tdee: r10(tdee), target, floored, prot, fat, carb, water };
}

// The kcal goal of one day: the base target, raised by what the day burned
// while the user lets movement count.
export function dayGoal(k) {
  const c = calc(S.profile);
  if (!c) return 0;
  return c.target + (S.credit ? movedKcal(k) : 0);
}

// Weekly loss that the rounded targets really give; a floored target gives
// less than planned, but never below 0.1 kg.
function realLoss(p) {
  const c = calc(p);
  return Math.max(0.1, ((c.tdee - c.target) * 7) / KCAL_PER_KG);
}

export function diffRate(p) {
  return p.goal === 'lose' ? realLoss(p) : p.rate;
}

export function bmi(p) {
  return p.weight / (p.height / 100) ** 2;
}

export function bmiText(b) {
  if (b < 18.5) return 'Untergewicht';
  if (b < 25) return 'Normalgewicht';
  if (b < 30) return 'Übergewicht';
  return 'starkes Übergewicht';
}

export function forecast(p, now = new Date()) {
  if (!p || (p.goal !== 'lose' && p.goal !== 'gain') || !p.target) return null;
  const diff = p.goal === 'lose' ? p.weight - p.target : p.target - p.weight;
  if (diff <= 0.05) return { done: true };
  const rate = p.goal === 'lose' ? Math.max(0.1, Math.min(p.rate, realLoss(p))) : p.rate;
  // A gain without a positive rate (only an old or restored document holds
  // one) never arrives: no forecast rather than an endless or invalid date.
  if (!(rate > 0)) return null;
  const weeks = diff / rate;
  if (!Number.isFinite(weeks)) return null;
  const date = new Date(now.getTime());
  // Calendar days, not 24-hour steps, so summer time keeps the time of day.
  date.setDate(date.getDate() + Math.round(weeks * 7));
  if (Number.isNaN(date.getTime())) return null;
  // Guard the rounding-up against float noise such as 11.000000000000002.
  return { weeks: Math.ceil(weeks - 1e-9), date, diff };
}
