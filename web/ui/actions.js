// Actions that one page offers to another: the Today page starts workouts and opens the exercise
// and weight dialogs, which live in the modules of other pages. Pages never import each other;
// main.js fills this table at start with the real functions.
//
//   startWorkout(k, i) → runs the workout of the date key k (from exercise i when given)
//   exDialog(x, k)     → shows the planned exercise x of the date key k
//   weightDialog()     → opens the weight dialog
//
// Until then every action does nothing.
export const actions = {
  startWorkout() {},
  exDialog() {},
  weightDialog() {},
};

export function setActions(a) {
  for (const name of Object.keys(actions)) {
    if (a && typeof a[name] === 'function') actions[name] = a[name];
  }
}
