// Dialogs that one page opens from another page's module. Pages never import each other, so
// main.js fills this table at start with the real functions:
//
//   exDialog(x, k) → shows the planned exercise x of the date key k (the training page's dialog)
//
// Starting a workout and opening the weight dialog go through the suggestion engine's `ui` object,
// which main.js fills as well. Until then every action does nothing.
export const actions = {
  exDialog() {},
};

export function setActions(a) {
  for (const name of Object.keys(actions)) {
    if (a && typeof a[name] === 'function') actions[name] = a[name];
  }
}
