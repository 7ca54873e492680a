// Meal ideas: their scaling to a kcal budget, the ranking and rotation, the
// entry into the diary and the ingredient line.
import { clamp, esc } from '../model/util.js';
import { addFood } from '../model/diary.js';
import { foodByName } from './foods.js';

const idea = (m, n, i) => Object.freeze({ m, n, i: Object.freeze(i.map((x) => Object.freeze(x))) });

export const IDEAS = Object.freeze([
  idea('frueh', 'Porridge mit Banane & Beeren', [['Haferflocken', 60], ['Milch 1,5 %', 200], ['Banane', 120], ['Blaubeeren', 80]]),
  idea('frueh', 'Skyr-Bowl', [['Skyr', 250], ['Haferflocken', 40], ['Erdbeeren', 150], ['Honig', 10]]),
  idea('frueh', 'Rührei mit Vollkornbrot', [['Ei', 180], ['Vollkornbrot', 100], ['Tomate', 100]]),
  idea('frueh', 'Vollkornbrot mit Hüttenkäse', [['Vollkornbrot', 100], ['Hüttenkäse', 150], ['Gurke', 100]]),
  idea('frueh', 'Quark mit Apfel & Mandeln', [['Magerquark', 250], ['Apfel', 150], ['Mandeln', 20]]),
  idea('mittag', 'Hähnchen, Reis & Brokkoli', [['Hähnchenbrust (roh)', 150], ['Reis (gekocht)', 180], ['Brokkoli', 200], ['Olivenöl', 10]]),
  idea('mittag', 'Vollkornnudeln Bolognese', [['Rinderhack (roh)', 125], ['Vollkornnudeln (gekocht)', 200], ['Tomate', 160], ['Parmesan', 10]]),
  idea('mittag', 'Lachs mit Süßkartoffel & Spinat', [['Lachs (roh)', 125], ['Süßkartoffel (gekocht)', 250], ['Spinat', 150]]),
  idea('mittag', 'Linsen-Reis-Pfanne (vegetarisch)', [['Linsen (gekocht)', 200], ['Reis (gekocht)', 150], ['Paprika', 150], ['Olivenöl', 10]]),
  idea('mittag', 'Thunfisch-Quinoa-Bowl', [['Thunfisch (Dose, Wasser)', 140], ['Quinoa (gekocht)', 150], ['Blattsalat', 100], ['Avocado', 75]]),
  idea('abend', 'Pute mit Kartoffeln & Bohnen', [['Putenbrust (roh)', 150], ['Kartoffeln (gekocht)', 250], ['Grüne Bohnen', 200]]),
  idea('abend', 'Kabeljau mit Reis & Zucchini', [['Kabeljau (roh)', 150], ['Reis (gekocht)', 150], ['Zucchini', 250], ['Olivenöl', 10]]),
  idea('abend', 'Brot mit Ei & Feta', [['Ei', 120], ['Vollkornbrot', 100], ['Feta', 30], ['Gurke', 150]]),
  idea('abend', 'Garnelen-Couscous', [['Garnelen', 150], ['Couscous (gekocht)', 150], ['Paprika', 150]]),
  idea('abend', 'Caprese mit Brot', [['Mozzarella', 125], ['Tomate', 200], ['Vollkornbrot', 60], ['Olivenöl', 5]]),
  idea('snack', 'Skyr mit Beeren', [['Skyr', 150], ['Blaubeeren', 100]]),
  idea('snack', 'Apfel & Mandeln', [['Apfel', 150], ['Mandeln', 20]]),
  idea('snack', 'Proteinriegel', [['Proteinriegel', 45]]),
  idea('snack', 'Hüttenkäse', [['Hüttenkäse', 200]]),
  idea('snack', 'Banane & Erdnussbutter', [['Banane', 120], ['Erdnussbutter', 15]]),
]);

// Share of the day's energy target a main meal may take.
export const MEAL_SHARE = Object.freeze({ frueh: 0.25, mittag: 0.35, abend: 0.3 });

// How often "Andere Idee" was asked per meal. Memory only: a reload starts
// the ranking from the top again.
export const ideaRot = {};

export function ideaKcal(x, f = 1) {
  let k = 0;
  let p = 0;
  for (const [name, g] of x.i) {
    const food = foodByName(name);
    if (!food) continue;
    k += (food.k * g * f) / 100;
    p += (food.p * g * f) / 100;
  }
  return { k, p };
}

// Amounts are entered and shown in steps of 5 g, halves upwards, so even
// 5 g at the smallest factor (3.75 g) stays 5 g.
const grams5 = (g, f) => Math.round((g * f) / 5) * 5;

export function suggestIdea(m, budget) {
  const ranked = IDEAS.filter((x) => x.m === m).map((x) => {
    const c = ideaKcal(x);
    const f = clamp(budget / c.k, 0.75, 1.4);
    return { x, f, score: Math.abs(c.k * f - budget) - c.p * f * 2 };
  });
  if (!ranked.length) return undefined;
  ranked.sort((a, b) => a.score - b.score); // stable: ties keep the list order
  const rot = ideaRot[m] || 0;
  return ranked[((rot % ranked.length) + ranked.length) % ranked.length];
}

export function applyIdea(k, m, x, f) {
  for (const [name, g] of x.i) {
    const food = foodByName(name);
    if (food) addFood(k, m, food, grams5(g, f));
  }
}

const shortName = (n) => (n.endsWith(')') && n.includes(' (') ? n.slice(0, n.indexOf(' (')) : n);

export function ideaText(x, f) {
  return x.i.map(([name, g]) => `${esc(shortName(name))} ${grams5(g, f)} g`).join(' · ');
}
