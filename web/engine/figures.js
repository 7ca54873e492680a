import { esc } from '../model/util.js';

// Animated stick figures. Each exercise is drawn as an inline SVG that the browser animates
// natively between two poses (SMIL), so a figure costs no script or timer once inserted.
//
// Drawing box 100 × 100, y grows downwards, floor at y = 93. Side views face right; points ending
// in 2 are the far side. In front views points ending in 1 lie left of x = 50.

// Base poses. `BENT` has no arm points: every use of it supplies all four.
export const ST = {
  h: [50, 14], s: [50, 25], p: [50, 53], e1: [51, 39], w1: [52, 51], e2: [49, 39], w2: [48, 51],
  k1: [51, 72], f1: [52, 91], k2: [49, 72], f2: [48, 91],
};
export const FT = {
  h: [50, 14], s: [50, 25], p: [50, 53], e1: [44, 38], w1: [42, 50], e2: [56, 38], w2: [58, 50],
  k1: [46, 72], f1: [45, 91], k2: [54, 72], f2: [55, 91],
};
export const SIT = {
  h: [45, 29], s: [44, 40], p: [44, 66], e1: [46, 53], w1: [50, 64], e2: [44, 53], w2: [48, 64],
  k1: [62, 66], f1: [62, 86], k2: [60, 67], f2: [60, 86],
};
export const PUSH_UP = {
  h: [76, 58], s: [68, 63], p: [44, 75], e1: [68, 77], w1: [68, 90], e2: [66, 77], w2: [66, 90],
  k1: [30, 82], f1: [16, 89], k2: [31, 82], f2: [17, 89],
};
export const BENT = {
  h: [77, 40], s: [68, 44], p: [44, 56], k1: [54, 73], f1: [52, 91], k2: [52, 73], f2: [50, 91],
};
export const LIE = {
  h: [18, 85], s: [28, 86], p: [50, 88], e1: [24, 80], w1: [18, 82], e2: [24, 80], w2: [18, 82],
  k1: [62, 73], f1: [72, 91], k2: [60, 74], f2: [70, 91],
};

// A copy of `base` with some points replaced; the base stays untouched.
export function pose(base, points) {
  const out = {};
  for (const [k, v] of Object.entries(base)) out[k] = [v[0], v[1]];
  for (const [k, v] of Object.entries(points)) out[k] = [v[0], v[1]];
  return out;
}

export const ANIM = {
  squat: {
    f: [
      pose(ST, { e1: [63, 25], w1: [75, 25], e2: [61, 26], w2: [73, 26] }),
      { h: [62, 40], s: [57, 50], p: [41, 73], e1: [70, 50], w1: [82, 50], e2: [68, 51], w2: [80, 51],
        k1: [60, 74], f1: [52, 91], k2: [58, 75], f2: [50, 91] },
    ],
  },
  jumpsquat: {
    d: 1.2,
    f: [
      pose(ST, { h: [50, 6], s: [50, 17], p: [50, 45], e1: [52, 5], w1: [53, -5], e2: [48, 5], w2: [47, -5],
        k1: [51, 64], f1: [52, 83], k2: [49, 64], f2: [48, 83] }),
      { h: [62, 40], s: [57, 50], p: [41, 73], e1: [66, 62], w1: [70, 73], e2: [64, 62], w2: [68, 73],
        k1: [60, 74], f1: [52, 91], k2: [58, 75], f2: [50, 91] },
    ],
  },
  hinge: {
    wt: true,
    f: [
      ST,
      pose(ST, { h: [80, 42], s: [70, 46], p: [44, 56], e1: [70, 59], w1: [70, 71], e2: [68, 59], w2: [68, 71],
        k1: [55, 73], f1: [52, 91], k2: [53, 73], f2: [50, 91] }),
    ],
  },
  lunge: {
    f: [
      ST,
      { h: [50, 33], s: [50, 44], p: [49, 72], e1: [51, 58], w1: [52, 70], e2: [49, 58], w2: [48, 70],
        k1: [68, 72], f1: [68, 91], k2: [40, 88], f2: [22, 89] },
    ],
  },
  bridge: {
    f: [
      { h: [20, 85], s: [30, 86], p: [52, 88], e1: [40, 90], w1: [50, 91], e2: [40, 90], w2: [50, 91],
        k1: [64, 72], f1: [72, 91], k2: [62, 73], f2: [70, 91] },
      { h: [20, 85], s: [30, 86], p: [46, 73], e1: [40, 90], w1: [50, 91], e2: [40, 90], w2: [50, 91],
        k1: [64, 70], f1: [72, 91], k2: [62, 71], f2: [70, 91] },
    ],
  },
  pushup: {
    f: [
      PUSH_UP,
      pose(PUSH_UP, { h: [77, 78], s: [68, 80], p: [43, 84], e1: [56, 77], w1: [66, 90], e2: [54, 77], w2: [64, 90],
        k1: [29, 87], k2: [30, 87] }),
    ],
  },
  press: {
    wt: true,
    f: [
      pose(ST, { e1: [57, 37], w1: [57, 25], e2: [55, 37], w2: [55, 25] }),
      pose(ST, { e1: [52, 12], w1: [53, 0], e2: [50, 12], w2: [51, 0] }),
    ],
  },
  lateral: {
    front: true, wt: true,
    f: [FT, pose(FT, { e1: [37, 27], w1: [25, 28], e2: [63, 27], w2: [75, 28] })],
  },
  fly: {
    front: true,
    f: [
      pose(FT, { e1: [38, 28], w1: [27, 24], e2: [62, 28], w2: [73, 24] }),
      pose(FT, { e1: [44, 31], w1: [49, 26], e2: [56, 31], w2: [51, 26] }),
    ],
  },
  jacks: {
    d: 0.9, front: true,
    f: [
      FT,
      pose(FT, { h: [50, 11], s: [50, 22], p: [50, 50], e1: [40, 10], w1: [34, 0], e2: [60, 10], w2: [66, 0],
        k1: [40, 70], f1: [33, 91], k2: [60, 70], f2: [67, 91] }),
    ],
  },
  row: {
    wt: true,
    f: [
      pose(BENT, { e1: [68, 58], w1: [68, 70], e2: [66, 58], w2: [66, 70] }),
      pose(BENT, { e1: [56, 47], w1: [60, 58], e2: [54, 47], w2: [58, 58] }),
    ],
  },
  pull: {
    front: true, bar: true,
    f: [
      pose(FT, { e1: [41, 12], w1: [37, 2], e2: [59, 12], w2: [63, 2] }),
      pose(FT, { e1: [37, 33], w1: [39, 21], e2: [63, 33], w2: [61, 21] }),
    ],
  },
  curl: {
    wt: true,
    f: [ST, pose(ST, { w1: [61, 30], w2: [59, 30] })],
  },
  pushdown: {
    f: [
      pose(ST, { e1: [52, 39], w1: [61, 31], e2: [50, 39], w2: [59, 31] }),
      pose(ST, { e1: [52, 39], w1: [54, 51], e2: [50, 39], w2: [52, 51] }),
    ],
  },
  triceps: {
    wt: true,
    f: [
      pose(ST, { e1: [54, 11], w1: [45, 19], e2: [52, 11], w2: [43, 19] }),
      pose(ST, { e1: [54, 11], w1: [56, -1], e2: [52, 11], w2: [54, -1] }),
    ],
  },
  dip: {
    bench: [22, 60, 40],
    f: [
      { h: [48, 29], s: [46, 40], p: [46, 62], e1: [41, 50], w1: [36, 60], e2: [39, 50], w2: [34, 60],
        k1: [64, 64], f1: [80, 88], k2: [62, 64], f2: [78, 88] },
      { h: [48, 41], s: [46, 52], p: [46, 74], e1: [34, 47], w1: [36, 60], e2: [32, 47], w2: [34, 60],
        k1: [64, 72], f1: [80, 88], k2: [62, 72], f2: [78, 88] },
    ],
  },
  plank: {
    d: 3,
    f: [
      { h: [77, 71], s: [68, 74], p: [44, 80], e1: [68, 89], w1: [80, 89], e2: [66, 89], w2: [78, 89],
        k1: [30, 85], f1: [16, 89], k2: [31, 85], f2: [17, 89] },
      { h: [77, 70], s: [68, 73], p: [44, 77], e1: [68, 89], w1: [80, 89], e2: [66, 89], w2: [78, 89],
        k1: [30, 84], f1: [16, 89], k2: [31, 84], f2: [17, 89] },
    ],
  },
  crunch: {
    f: [LIE, pose(LIE, { h: [28, 70], s: [34, 78], e1: [31, 70], w1: [25, 72], e2: [31, 70], w2: [25, 72] })],
  },
  climber: {
    d: 0.9,
    f: [pose(PUSH_UP, { k1: [54, 79], f1: [44, 87] }), pose(PUSH_UP, { k2: [54, 79], f2: [44, 87] })],
  },
  calf: {
    d: 1.4,
    f: [
      ST,
      pose(ST, { h: [50, 9], s: [50, 20], p: [50, 48], e1: [51, 34], w1: [52, 46], e2: [49, 34], w2: [48, 46],
        k1: [51, 67], f1: [53, 90], k2: [49, 67], f2: [49, 90] }),
    ],
  },
  hop: {
    d: 0.55,
    f: [
      pose(ST, { e1: [56, 40], w1: [60, 48], e2: [44, 40], w2: [40, 48] }),
      pose(ST, { h: [50, 9], s: [50, 20], p: [50, 48], e1: [56, 35], w1: [60, 43], e2: [44, 35], w2: [40, 43],
        k1: [51, 67], f1: [52, 86], k2: [49, 67], f2: [48, 86] }),
    ],
  },
  run: {
    d: 0.9,
    f: [
      pose(ST, { h: [53, 14], s: [52, 25], e1: [46, 37], w1: [42, 47], e2: [57, 36], w2: [63, 44],
        k1: [58, 70], f1: [62, 90], k2: [44, 72], f2: [36, 86] }),
      pose(ST, { h: [53, 14], s: [52, 25], e1: [57, 36], w1: [63, 44], e2: [46, 37], w2: [42, 47],
        k1: [44, 72], f1: [36, 86], k2: [58, 70], f2: [62, 90] }),
    ],
  },
  walk: {
    d: 1.4,
    f: [
      pose(ST, { e1: [47, 39], w1: [45, 50], e2: [54, 39], w2: [57, 50], k1: [55, 72], f1: [58, 91], k2: [46, 72], f2: [42, 91] }),
      pose(ST, { e1: [54, 39], w1: [57, 50], e2: [47, 39], w2: [45, 50], k1: [46, 72], f1: [42, 91], k2: [55, 72], f2: [58, 91] }),
    ],
  },
  superman: {
    f: [
      { h: [82, 86], s: [72, 87], p: [46, 88], e1: [82, 88], w1: [93, 88], e2: [81, 88], w2: [92, 88],
        k1: [30, 89], f1: [14, 90], k2: [31, 89], f2: [15, 90] },
      { h: [82, 81], s: [71, 84], p: [46, 88], e1: [81, 81], w1: [92, 77], e2: [80, 81], w2: [91, 77],
        k1: [30, 86], f1: [14, 81], k2: [31, 86], f2: [15, 81] },
    ],
  },
  legext: {
    bench: [30, 66, 60],
    f: [SIT, pose(SIT, { f1: [80, 62], f2: [78, 63] })],
  },
  legcurl: {
    bench: [12, 87, 82],
    f: [
      { h: [18, 82], s: [28, 83], p: [50, 85], e1: [20, 90], w1: [10, 90], e2: [20, 90], w2: [10, 90],
        k1: [70, 86], f1: [88, 86], k2: [69, 86], f2: [87, 86] },
      { h: [18, 82], s: [28, 83], p: [50, 85], e1: [20, 90], w1: [10, 90], e2: [20, 90], w2: [10, 90],
        k1: [70, 86], f1: [76, 67], k2: [69, 86], f2: [75, 67] },
    ],
  },
  wallsit: {
    d: 3, wall: true,
    f: [
      { h: [41, 29], s: [40, 40], p: [40, 68], e1: [52, 42], w1: [64, 42], e2: [50, 43], w2: [62, 43],
        k1: [59, 68], f1: [59, 90], k2: [57, 69], f2: [57, 90] },
      { h: [41, 30], s: [40, 41], p: [40, 69], e1: [52, 43], w1: [64, 43], e2: [50, 44], w2: [62, 44],
        k1: [59, 69], f1: [59, 90], k2: [57, 70], f2: [57, 90] },
    ],
  },
  legraise: {
    bar: true,
    f: [
      { h: [53, 16], s: [50, 23], p: [50, 50], e1: [50, 12], w1: [50, 2], e2: [49, 12], w2: [49, 2],
        k1: [50, 68], f1: [50, 86], k2: [49, 68], f2: [49, 86] },
      { h: [53, 16], s: [50, 23], p: [50, 50], e1: [50, 12], w1: [50, 2], e2: [49, 12], w2: [49, 2],
        k1: [66, 51], f1: [84, 52], k2: [65, 52], f2: [83, 53] },
    ],
  },
  bench: {
    wt: true, bench: [14, 69, 62],
    f: [
      { h: [20, 65], s: [30, 66], p: [56, 66], e1: [36, 74], w1: [34, 62], e2: [34, 74], w2: [32, 62],
        k1: [68, 72], f1: [70, 91], k2: [66, 72], f2: [68, 91] },
      { h: [20, 65], s: [30, 66], p: [56, 66], e1: [32, 54], w1: [32, 42], e2: [30, 54], w2: [30, 42],
        k1: [68, 72], f1: [70, 91], k2: [66, 72], f2: [68, 91] },
    ],
  },
};

// Far limbs first, so the trunk and the near limbs cover them.
export const BONES = [
  ['s', 'e2', 'far'], ['e2', 'w2', 'far'], ['p', 'k2', 'far'], ['k2', 'f2', 'far'],
  ['s', 'p', 'trunk'],
  ['p', 'k1', 'near'], ['k1', 'f1', 'near'], ['s', 'e1', 'near'], ['e1', 'w1', 'near'],
];

const WHITE = '#fff';
const DIM = 'rgba(255,255,255,.38)';
const WEIGHT = '#B48AF7';

// Shortest decimal text of a number (50, -5, 4.2).
const nr = (v) => String(v);

function line(x1, y1, x2, y2, attrs, inner = '') {
  const head = `<line x1="${nr(x1)}" y1="${nr(y1)}" x2="${nr(x2)}" y2="${nr(y2)}" ${attrs}`;
  return inner ? `${head}>${inner}</line>` : `${head}/>`;
}

// The animation key that draws `key`: unknown keys draw the squat.
export const figKey = (key) => (Object.prototype.hasOwnProperty.call(ANIM, key) ? key : 'squat');

// The element that holds a figure's drawing, `size` pixels square, on the background `bg` if given.
export function figFrame(size, bg) {
  return `<svg class="fig" viewBox="0 -6 100 104" width="${nr(size)}" height="${nr(size)}" aria-hidden="true"`
    + (bg ? ` style="background:${esc(bg)}"` : '') + '>';
}

// Markup of one animated figure for an animation key; unknown keys draw the squat.
export function fig(key, size, bg) {
  return figFrame(size, bg) + figDrawing(key) + '</svg>';
}

// What `fig` draws inside its frame: floor, equipment, bones, head and hands with their animations.
export function figDrawing(key) {
  const A = ANIM[figKey(key)];
  const F = A.f;
  const n = F.length;
  const dur = `${nr(A.d ?? 2.2)}s`;
  const keyTimes = Array.from({ length: n + 1 }, (_, i) => (i / n).toFixed(3)).join(';');
  const splines = Array(n).fill('.45 0 .55 1').join(';');

  // One coordinate moves through every frame and back to frame 1; a still one gets no element.
  const anim = (pt, axis, attr) => {
    const vals = F.map((f) => f[pt][axis]);
    if (vals.every((v) => v === vals[0])) return '';
    vals.push(vals[0]);
    return `<animate attributeName="${attr}" values="${vals.map(nr).join(';')}" keyTimes="${keyTimes}"`
      + ` calcMode="spline" keySplines="${splines}" dur="${dur}" repeatCount="indefinite"/>`;
  };

  const f0 = F[0];
  const side = !A.front;
  let out = line(6, 93, 94, 93, 'stroke="rgba(255,255,255,.14)" stroke-width="1.6" stroke-linecap="round"');
  if (A.bar) out += line(22, 2, 78, 2, 'stroke="rgba(255,255,255,.35)" stroke-width="2.4" stroke-linecap="round"');
  if (A.wall) out += line(34, 6, 34, 93, 'stroke="rgba(255,255,255,.18)" stroke-width="2"');
  if (A.bench) {
    const [x1, y, x2] = A.bench;
    out += line(x1, y, x2, y, 'stroke="rgba(180,156,224,.35)" stroke-width="3" stroke-linecap="round"');
  }
  for (const [a, b, kind] of BONES) {
    const stroke = side && kind === 'far' ? DIM : WHITE;
    const inner = anim(a, 0, 'x1') + anim(a, 1, 'y1') + anim(b, 0, 'x2') + anim(b, 1, 'y2');
    out += line(f0[a][0], f0[a][1], f0[b][0], f0[b][1], `stroke="${stroke}" stroke-width="4.2" stroke-linecap="round"`, inner);
  }
  out += circle(f0.h, '6.2', `fill="${WHITE}"`, anim('h', 0, 'cx') + anim('h', 1, 'cy'));
  for (const w of ['w1', 'w2']) {
    const far = side && w === 'w2';
    let paint;
    if (A.wt) paint = `fill="${WEIGHT}"` + (far ? ' opacity=".55"' : '');
    else paint = `fill="${far ? DIM : WHITE}"`;
    out += circle(f0[w], A.wt ? '3.6' : '2.4', paint, anim(w, 0, 'cx') + anim(w, 1, 'cy'));
  }
  return out;
}

function circle([cx, cy], r, paint, inner) {
  const head = `<circle cx="${nr(cx)}" cy="${nr(cy)}" r="${r}" ${paint}`;
  return inner ? `${head}>${inner}</circle>` : `${head}/>`;
}
