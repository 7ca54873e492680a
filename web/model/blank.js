// The blank state document and the defaults of its records. Storage, repair and restore all start
// from these, so they live apart from each of them.
import { todayKey } from './util.js';

export function defaultTrain() {
  return { level: 1, days: 3, place: 'g', minutes: 45, seed: 0 };
}

export function blankProfile() {
  return {
    sex: 'm',
    age: 30,
    height: 180,
    weight: 80,
    waist: 0,
    activity: 1.375,
    freq: 1,
    limits: [],
    goal: 'lose',
    target: 75,
    rate: 0.5,
    startWeight: 80,
    startDate: todayKey(),
  };
}

export function blank() {
  return {
    v: 2,
    profile: null,
    train: defaultTrain(),
    diary: {},
    weights: [],
    custom: [],
    credit: true,
  };
}
