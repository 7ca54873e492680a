// State documents for the browser tests: one finished setup (80 kg man, goal "lose", training three
// days a week for 45 minutes) that each suite adjusts through overrides.

export function profile(over = {}) {
  return {
    sex: 'm', age: 30, height: 180, weight: 80, waist: 0, activity: 1.375, freq: 1, limits: [],
    goal: 'lose', target: 74, rate: 0.5, startWeight: 80, startDate: '2026-03-01', ...over,
  };
}

export function train(over = {}) {
  return { level: 1, days: 3, place: 'g', minutes: 45, seed: 0, ...over };
}

// `profile` and `train` members of `over` are merged into the defaults (a null profile stands for a
// document without one); every other member replaces the default or is added.
export function doc({ profile: p = {}, train: t = {}, ...over } = {}) {
  return {
    v: 2, profile: p === null ? null : profile(p), train: train(t),
    diary: {}, weights: [], custom: [], credit: true, ...over,
  };
}

// One diary day, empty unless `extra` fills it.
export function day(extra = {}) {
  return { items: [], water: 0, acts: [], trained: false, burned: 0, sets: {}, ...extra };
}
