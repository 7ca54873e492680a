// Generated state documents for benchmarks and tests that need realistic amounts of data: a fresh
// profile with nothing logged, and about three years of daily use. Deterministic: every run sees the
// same document for the same day.

// Small deterministic generator, so every run measures the same document.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const key = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

const PROFILE = {
  sex: 'w', age: 34, height: 168, weight: 71.4, waist: 84, activity: 1.375, freq: 1, limits: ['k'],
  goal: 'lose', target: 64, rate: 0.5, startWeight: 78, startDate: '',
};
const TRAIN = { level: 2, days: 4, place: 'g', minutes: 60, seed: 17 };

export function emptyDoc() {
  return { v: 2, profile: { ...PROFILE, startDate: key(new Date()) }, train: { ...TRAIN }, diary: {}, weights: [], custom: [], credit: true };
}

// About 1,100 diary days up to today, each with 5 to 8 food items, water and often activities and a
// training; 150 weights; 20 own foods.
export function bigDoc(now = new Date()) {
  const r = rng(20240611);
  const pick = (a) => a[Math.floor(r() * a.length)];
  const foods = ['Haferflocken', 'Banane', 'Magerquark', 'Vollkornbrot', 'Hähnchenbrust', 'Reis (gekocht)', 'Brokkoli',
    'Lachs', 'Ei', 'Apfel', 'Joghurt natur 1,5 %', 'Nudeln (gekocht)', 'Tomate', 'Käse (Gouda)', 'Mandeln', 'Kartoffeln'];
  const meals = ['frueh', 'mittag', 'abend', 'snack'];
  const acts = [['Spazieren gehen', 3.5], ['Radfahren', 6.8], ['Joggen', 7], ['Yoga', 2.5], ['Schwimmen', 6]];
  const diary = {};
  const DAYS = 1100;
  for (let i = DAYS - 1; i >= 0; i--) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - i, 12);
    const items = [];
    const n = 5 + Math.floor(r() * 4);
    for (let j = 0; j < n; j++) {
      const g = 50 + Math.floor(r() * 250);
      items.push({
        id: `i${i}x${j}`, meal: meals[j % 4], n: pick(foods), g,
        k: Math.round(g * (0.5 + r() * 3)), p: Math.round(r() * 300) / 10, kh: Math.round(r() * 600) / 10, f: Math.round(r() * 200) / 10,
      });
    }
    const dayActs = [];
    if (r() < 0.5) {
      const [type, met] = pick(acts);
      const min = 15 + Math.floor(r() * 60);
      dayActs.push({ id: `a${i}`, type, min, kcal: Math.round(met * PROFILE.weight * min / 600) * 10 });
    }
    const trained = r() < 0.45;
    diary[key(d)] = {
      items, water: Math.floor(r() * 12), acts: dayActs, trained, burned: trained ? 380 : 0,
      sets: trained ? { Kniebeuge: 3, Bankdrücken: 3, Latzug: 2 } : {},
    };
  }
  const weights = [];
  for (let i = 0; i < 150; i++) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - (149 - i) * 7, 8);
    weights.push({ d: key(d), kg: Math.round((78 - i * 0.045 + (r() - 0.5)) * 10) / 10 });
  }
  const custom = Array.from({ length: 20 }, (_, i) => ({
    id: `c${i}`, n: `Eigenes Rezept ${i + 1}`, c: 'Eigene', k: 80 + i * 12, p: 5 + i, kh: 10 + i, f: 2 + i / 2,
    pl: 'Portion', pg: 150 + i * 10,
  }));
  return { v: 2, profile: { ...PROFILE, startDate: key(new Date(now.getTime() - DAYS * 864e5)) }, train: { ...TRAIN }, diary, weights, custom, credit: true };
}
