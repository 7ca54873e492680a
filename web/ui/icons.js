// The icon set. Icons carry no colour, size or stroke of their own: the holding element styles
// them through the style sheet, so one icon serves in the navigation, the cards and the buttons.

export const SVG = (inner) => `<svg viewBox="0 0 24 24">${inner}</svg>`;

const p = (d) => `<path d="${d}"/>`;
const c = (cx, cy, r) => `<circle cx="${cx}" cy="${cy}" r="${r}"/>`;
const rect = (x, y, w, h, rx) => `<rect x="${x}" y="${y}" width="${w}" height="${h}" rx="${rx}"/>`;

// What each icon draws, inside its 24 × 24 box.
const DRAW = {
  heute: p('M3 11l9-7 9 7') + p('M5 10v10h14V10'),
  essen: p('M7 3v8a2 2 0 0 0 2 2h0a2 2 0 0 0 2-2V3M9 13v8') + p('M17 3c-2 2-2 6 0 8v10'),
  training: p('M6 7v10M18 7v10M3 9v6M21 9v6M6 12h12'),
  fortschritt: p('M4 19h16') + p('M5 15l4-5 4 3 6-7') + p('M15 6h4v4'),
  profil: c(12, 8, 4) + p('M4 21c1.5-4 4.5-6 8-6s6.5 2 8 6'),
  plus: p('M12 5v14M5 12h14'),
  x: p('M6 6l12 12M18 6L6 18'),
  l: p('M15 6l-6 6 6 6'),
  r: p('M9 6l6 6-6 6'),
  flame: p('M12 3c1 4 5 5 5 10a5 5 0 0 1-10 0c0-3 2-4 2-7 2 1 3 3 3 3'),
  bolt: p('M13 3L5 13h6l-1 8 8-10h-6z'),
  drop: p('M12 3s6 6.5 6 11a6 6 0 0 1-12 0c0-4.5 6-11 6-11z'),
  run: c(14, 4.5, 1.8) + p('M8 21l3-6 3 2 1 4M11 15l1-5 4 3h3M12 10l-4 1-2 3'),
  spark: p('M12 3v4M12 17v4M3 12h4M17 12h4M6 6l2.5 2.5M15.5 15.5L18 18M6 18l2.5-2.5M15.5 8.5L18 6'),
  scale: rect(3.5, 3.5, 17, 17, 4) + p('M8 9.5a5.5 5.5 0 0 1 8 0') + p('M12 10.5l1.6-2'),
  target: c(12, 12, 8) + c(12, 12, 4) + c(12, 12, 0.8),
  cal: rect(4, 5, 16, 15, 2) + p('M8 3v4M16 3v4M4 10h16'),
  data: p('M12 3v12M7 10l5 5 5-5M5 21h14'),
  play: p('M8 5l11 7-11 7z'),
  check: p('M5 12l5 5 9-10'),
  food: p('M4 11h16a8 8 0 0 1-16 0z') + p('M9 7c0-2 2-2 2-4M13 7c0-2 2-2 2-4'),
  timer: c(12, 13, 8) + p('M12 9v4l3 2M9 2h6'),
};

export const ICON = Object.fromEntries(Object.entries(DRAW).map(([name, inner]) => [name, SVG(inner)]));

// Long lists (the rows of the food table) refer to one hidden definition of their icon instead of
// carrying a copy of its drawing each: less markup to parse and fewer shapes to lay out. The
// reference looks the same: the holder's styles reach the drawing through <use>.
export const iconRef = (name) => `<svg viewBox="0 0 24 24"><use href="#i-${name}"/></svg>`;

// The definitions that iconRef refers to, put into the page once at the start.
export const ICON_DEFS = '<svg width="0" height="0" style="position:absolute" aria-hidden="true">' +
  Object.entries(DRAW).map(([name, inner]) => `<symbol id="i-${name}" viewBox="0 0 24 24">${inner}</symbol>`).join('') +
  '</svg>';
