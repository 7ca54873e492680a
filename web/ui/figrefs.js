// Figures in the views refer to one shared drawing per animation (<use>), defined once in a hidden
// element of the page, instead of carrying a copy of the drawing and its animations each. A week of
// the training plan is then a few dozen elements instead of well over a thousand, and a view that is
// replaced leaves no animations behind: the shared drawings animate, and every reference shows them
// in step. They are paused while no figure is shown.
import { figKey, figFrame, figDrawing } from '../engine/figures.js';

let defs = null;
const defined = new Set();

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
}

// The markup of a figure as `fig` draws it (same frame, same drawing, same motion).
export function figRef(key, size, bg) {
  const k = figKey(key);
  if (!defined.has(k)) define(k);
  return `${figFrame(size, bg)}<use href="#fig-${k}"/></svg>`;
}

// Runs the shared animations only while a view or dialog shows a figure.
export function syncFigures() {
  if (!defs) return;
  const shown = document.querySelector('#view svg.fig, #ov svg.fig') !== null;
  if (shown === defs.animationsPaused()) {
    if (shown) defs.unpauseAnimations();
    else defs.pauseAnimations();
  }
}
