// Element queries used by every view.

// The first element of the document that matches the selector, or null.
export const $ = (sel) => document.querySelector(sel);

// All matching elements as a real array, so callers can use array methods on the result.
export const $$ = (sel) => Array.from(document.querySelectorAll(sel));
