// Element queries used by every view.

// The first element of the document that matches the selector, or null.
export const $ = (sel) => document.querySelector(sel);

// All matching elements as a real array, so callers can use array methods on the result.
export const $$ = (sel) => Array.from(document.querySelectorAll(sel));

// The controls of `root` that Tab reaches, in order: enabled, not taken out of the order, shown.
const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]';
export const controls = (root) => [...root.querySelectorAll(FOCUSABLE)].filter((el) =>
  !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0);

// Calls `handler(el)` for every click on an element inside `within` (a selector), from one listener
// on the document attached now. Large parts of a view (a table body, a week of figures) are served
// this way: a listener on such an element would keep it, and everything below it, alive after the
// view is replaced, until the engine's next full garbage collection.
export function onClickWithin(within, handler) {
  document.addEventListener('click', (e) => {
    const el = e.target instanceof Element ? e.target : null;
    if (el?.closest(within)) handler(el);
  });
}
