// The calendar that WebKitGTK pops up for a date field stays open after a day is picked in it, over
// whatever lies below; the next click then only closes it, and the focus stays in the date field,
// where the next keys change the date. The page cannot close the pop-up itself, but the engine
// closes it as soon as the focus leaves the field. So `then` (a control) takes the focus once a day
// has been picked in the pop-up.
//
// What tells a pick apart:
// - the pop-up sets the value with an input and a change event at once, while the field keeps the
//   focus; keys typed into the field's parts give input events only (their change comes as the
//   focus leaves);
// - its arrows to the next month or year set the value as well, to the same day of the new month:
//   a change of the month is browsing, a change of the day within the month is a pick.
// A pick of the day already chosen sets nothing, so the page does not see it; the pop-up then stays
// until a click elsewhere or Escape closes it, as when nothing is picked.
export function closeOnPick(field, then) {
  // The value before the latest input event, and the value as the page saw it last: read again as
  // the field is clicked (which opens the calendar) or keyed, since a script may have set it.
  let before = field.value;
  let seen = field.value;
  const look = () => { seen = field.value; };
  field.addEventListener('click', look);
  field.addEventListener('keydown', look);
  field.addEventListener('input', () => {
    before = seen;
    seen = field.value;
  });
  field.addEventListener('change', () => {
    const browsed = before !== '' && seen.slice(0, 7) !== before.slice(0, 7);
    if (document.activeElement === field && !browsed) then.focus();
  });
}
