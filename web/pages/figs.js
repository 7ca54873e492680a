// Figure markup for the training views. A figure depends only on its animation key and size, and a
// week repeats exercises, so each one is built once per page life.
import { fig } from '../engine/figures.js';

export const FIG_BG = '#1A1A1C';

const cache = new Map();

export function figAt(a, size) {
  const id = a + '@' + size;
  let m = cache.get(id);
  if (m === undefined) {
    m = fig(a, size, FIG_BG);
    cache.set(id, m);
  }
  return m;
}
