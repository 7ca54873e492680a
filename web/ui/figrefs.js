// Figures in the views refer to one shared drawing per animation (<use>), defined once in a hidden
// element of the page, instead of carrying a copy of the drawing and its animations each. A week of
// the training plan is then a few dozen elements instead of well over a thousand, and a view that is
// replaced leaves no animations behind: the shared drawings animate, and every reference shows them
// in step. They are paused while no figure is shown.
//
// WebKitGTK moves the line ends of a reference (the bones) only when the reference was there before
// the drawing's animations began; a reference added to a drawing that already runs shows its head
// and hands moving on bones that stand still. So at the end of a task that added figures, each
// drawing they show that was defined in an earlier task is replaced by a copy of itself, and the
// page's style brought up to date, which gives every reference of it its new shadow tree before the
// copy's animations begin. The copy starts at the time of the page's figures, so nothing jumps.
import { figKey, figFrame, figDrawing } from '../engine/figures.js';

let defs = null;
const defined = new Set();
// The keys of the figures made, and of the drawings defined, since the last `syncFigures`.
const added = new Set();
const fresh = new Set();

function define(key) {
  if (!defs) {
    const html = '<svg id="figdefs" width="0" height="0" style="position:absolute" aria-hidden="true"><defs></defs></svg>';
    const ov = document.getElementById('ov');
    if (ov) ov.insertAdjacentHTML('beforebegin', html);
    else document.body.insertAdjacentHTML('afterbegin', html);
    defs = document.getElementById('figdefs');
  }
  defs.firstElementChild.insertAdjacentHTML('beforeend', `<g id="fig-${key}">${figDrawing(key)}</g>`);
  defined.add(key);
  fresh.add(key);
}

// The markup of a figure as `fig` draws it (same frame, same drawing, same motion). The figure is
// expected in the document by the end of the current task, when its drawing is made to reach it.
export function figRef(key, size, bg) {
  const k = figKey(key);
  if (!defined.has(k)) define(k);
  if (!added.size) queueMicrotask(syncFigures);
  added.add(k);
  return `${figFrame(size, bg)}<use href="#fig-${k}"/></svg>`;
}

// Runs the shared animations only while a view or dialog shows a figure, and makes the drawings of
// figures added since the last call reach them.
export function syncFigures() {
  if (!defs) return;
  let renewed = false;
  for (const k of added) {
    if (fresh.has(k)) continue;
    const g = document.getElementById(`fig-${k}`);
    g.replaceWith(g.cloneNode(true));
    renewed = true;
  }
  added.clear();
  fresh.clear();
  if (renewed) void document.documentElement.getBoundingClientRect();
  const shown = document.querySelector('#view svg.fig, #ov svg.fig') !== null;
  if (shown === defs.animationsPaused()) {
    if (shown) defs.unpauseAnimations();
    else defs.pauseAnimations();
  }
}
