// Page views set aside when the user switches pages, shown again as they are when the user comes
// back and nothing they show can have changed meanwhile. Building a page anew costs its script,
// the parsing of its markup and the binding of its handlers on every switch; coming back to kept
// nodes costs none of that.
//
// "Nothing can have changed" is decided conservatively. Data changes only in answer to the user:
// every click (other than one on a page button), every input, change and key press counts as a
// possible change and drops every kept view. Besides the document, views show the day `cur`, today's
// date and, on the Today page, suggestions that depend on the hour: a kept view is only shown again
// within the same day, hour and `cur` in which it was drawn.
import { todayKey } from '../model/util.js';
import { cur } from './view-state.js';

// Counts the user's actions that may have changed data.
let generation = 0;
// The page view that #view shows now and when it was drawn, or null (wizard, workout, nothing).
let shown = null;
// Page id → { nodes (a fragment), generation, stamp }.
const kept = new Map();

const stamp = () => `${todayKey()} ${new Date().getHours()} ${cur}`;
const fresh = (v) => v.generation === generation && v.stamp === stamp();

// A page view (not the wizard or the workout) has just been drawn into #view.
export function drawn(id) {
  shown = id ? { id, generation, stamp: stamp() } : null;
}

export function forgetKept() {
  generation++;
  kept.clear();
}

// Moves what #view shows out of the document, to be shown again by `showKept` while it is current.
export function keepShown(view) {
  const s = shown;
  shown = null;
  if (!s || !fresh(s) || !view.firstChild) return;
  const nodes = document.createDocumentFragment();
  nodes.append(...view.childNodes);
  kept.set(s.id, { nodes, generation: s.generation, stamp: s.stamp });
}

// Puts the kept view of page `id` back into #view; false when there is none that is current.
export function showKept(id, view) {
  const v = kept.get(id);
  kept.delete(id);
  if (!v || !fresh(v)) return false;
  view.replaceChildren(v.nodes);
  shown = { id, generation: v.generation, stamp: v.stamp };
  return true;
}

// Attached once at the start. Capture phase, so the views' own handlers, which change the data,
// run after the kept views are gone.
export function watchChanges() {
  const change = () => forgetKept();
  document.addEventListener('click', (e) => {
    if (!(e.target instanceof Element && e.target.closest('[data-go]'))) change();
  }, true);
  for (const type of ['input', 'change', 'keydown']) document.addEventListener(type, change, true);
}
