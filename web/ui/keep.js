// Page views set aside when the user switches pages, shown again as they are when the user comes
// back and nothing they show can have changed meanwhile. Building a page anew costs its script,
// the parsing of its markup and the binding of its handlers on every switch; even kept nodes that
// were taken out of the document cost the style and layout of every element when they come back
// (some 30 ms for the nutrition page's food table in WebKitGTK). So a kept view stays in the
// document, laid out, in a <main> of its own in the same grid cell as #view: without the id, below
// #view and transparent (style.css), so it shows nothing and takes no click, and hidden from
// assistive technology. It cannot take the focus either: the first key press drops it (below).
// Showing it again moves the id, which touches no style or layout of what it holds. Nothing hides
// it through an inherited property (visibility, inert), since changing one restyles every element
// beneath.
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
// Page id → { main (the element that holds it), generation, stamp }.
const kept = new Map();
// Emptied elements of views that were dropped, for the next views to be drawn: the set of <main>
// elements stays the same while the user works, rather than a new scroll area, with its layer,
// being made and dropped for every view.
const spare = [];

const stamp = () => `${todayKey()} ${new Date().getHours()} ${cur}`;
const fresh = (v) => v.generation === generation && v.stamp === stamp();

// A page view (not the wizard or the workout) has just been drawn into #view.
export function drawn(id) {
  shown = id ? { id, generation, stamp: stamp() } : null;
}

// `main` is out of view (no id, marked hidden) already.
function retire(main) {
  main.replaceChildren();
  spare.push(main);
}

function drop(id) {
  const v = kept.get(id);
  kept.delete(id);
  if (v) retire(v.main);
}

export function forgetKept() {
  generation++;
  for (const id of [...kept.keys()]) drop(id);
}

function hide(main) {
  main.removeAttribute('id');
  main.setAttribute('aria-hidden', 'true');
  if (main.contains(document.activeElement)) document.activeElement.blur();
}

function bringBack({ main }) {
  main.removeAttribute('aria-hidden');
  main.id = 'view';
}

// Leaves the view that #view (`view`) shows for page `id`: sets the view aside when it is current,
// and shows the kept view of `id` when there is one that is current. Returns true when it did;
// false when page `id` must be drawn, into #view, which is then empty or holds a view that is no
// longer wanted.
export function switchView(id, view) {
  for (const [k, v] of kept) if (!fresh(v)) drop(k);
  const current = Boolean(shown && fresh(shown) && view.firstChild);
  if (current && shown.id === id) return true;
  const back = kept.get(id);
  kept.delete(id);
  if (current) {
    hide(view);
    kept.set(shown.id, { main: view, generation: shown.generation, stamp: shown.stamp });
  }
  shown = null;
  if (back) {
    if (!current) {
      hide(view);
      retire(view);
    }
    bringBack(back);
    shown = { id, generation: back.generation, stamp: back.stamp };
    return true;
  }
  if (current) {
    let main = spare.pop();
    if (!main) {
      main = document.createElement('main');
      view.after(main);
    }
    bringBack({ main });
  }
  return false;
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
