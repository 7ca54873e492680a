// Page state that several views share. Importers see live values but cannot assign to an imported
// binding, so every change goes through a setter here.

// The id of the current page, one of the ids of PAGES.
export let page = 'heute';
// The date key shown and written by the Today and Nutrition pages; set at start to today.
export let cur = '';
// The running workout ({ k: date key, i: exercise index }) or null.
export let WK = null;

export function setPage(p) { page = p; }
export function setCur(k) { cur = k; }
export function setWK(w) { WK = w; }
