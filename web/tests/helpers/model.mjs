// The model tests' common start: the clock fixed on a Friday afternoon, a fresh in-memory
// storage, the document loaded from it, and hooks that record what the model asks of the page.
import { load } from '../../model/state.js';
import { useStorage } from '../../model/storage.js';
import { setHooks } from '../../model/hooks.js';
import { memStorage } from './mem-storage.mjs';

export const NOW = new Date(2025, 2, 7, 16, 30);

// Loads the document from a new in-memory storage seeded with `init`; returns that storage.
export function loadWith(init = {}) {
  const st = memStorage(init);
  useStorage(st);
  load();
  return st;
}

// For a test's beforeEach: `calls` lists every hook call in order, `toasts` the toast texts alone.
export function freshModel(t, init = {}) {
  t.mock.timers.enable({ apis: ['Date'], now: NOW });
  const st = loadWith(init);
  const calls = [];
  const toasts = [];
  setHooks({
    toast: (m) => { calls.push(['toast', m]); toasts.push(m); },
    go: (p) => calls.push(['go', p]),
    render: () => calls.push(['render']),
    resetWizard: () => calls.push(['resetWizard']),
  });
  return { st, calls, toasts };
}
