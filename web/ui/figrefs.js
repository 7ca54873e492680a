// Figures in the views refer to one shared drawing per animation (<use>), defined once in a hidden
// element of the page, instead of carrying a copy of the drawing and its animations each. A week of
// the training plan is then a few dozen elements instead of well over a thousand, and a view that is
// replaced leaves no animations behind: the shared drawings animate, and every reference shows them
// in step. They are paused while no figure is shown.
//
// WebKitGTK moves the line ends of a reference (the bones) only if the reference was there when the
// drawing's line animations were set up: a reference added later shows its head and hands moving on
// bones that stand still. So when figures are made in a later task than the one that defined their
// drawing, the drawing's line animations are set up again: setting an animation's attribute name,
// even to the one it has, makes WebKit set it up anew at its next step, with the references there
// are then. The end of the task brings the page's style up to date, which builds the new references
// before that step. The animations keep their timing, so nothing jumps; drawings and references stay
// as they are (replacing a drawing by a copy of itself works too, but doubled the time of drawing the
// training page anew).
import { figKey, figFrame, figDrawing } from '../engine/figures.js';

let defs = null;
const defined = new Set();
// The drawings defined or set up again in the current task.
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
}

// The markup of a figure as `fig` draws it (same frame, same drawing, same motion), to be put into
// the document within the current task.
export function figRef(key, size, bg) {
  const k = figKey(key);
  if (!fresh.size) queueMicrotask(syncFigures);
  if (!defined.has(k)) define(k);
  else if (!fresh.has(k)) {
    for (const a of defs.querySelectorAll(`#fig-${k} line > animate`)) a.setAttribute('attributeName', a.getAttribute('attributeName'));
  }
  fresh.add(k);
  return `${figFrame(size, bg)}<use href="#fig-${k}"/></svg>`;
}

// Runs the shared animations only while a view or dialog shows a figure; at the end of a task that
// made figures, first builds their references.
export function syncFigures() {
  if (!defs) return;
  if (fresh.size) {
    void document.documentElement.getBoundingClientRect();
    fresh.clear();
  }
  const shown = document.querySelector('#view svg.fig, #ov svg.fig') !== null;
  if (shown === defs.animationsPaused()) {
    if (shown) defs.unpauseAnimations();
    else defs.pauseAnimations();
  }
}
