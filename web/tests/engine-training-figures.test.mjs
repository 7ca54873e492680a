import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fig, ANIM, BONES, pose, ST, FT, SIT, PUSH_UP, BENT, LIE } from '../engine/figures.js';

const POINTS = ['h', 's', 'p', 'e1', 'w1', 'e2', 'w2', 'k1', 'f1', 'k2', 'f2'];
const DIM = 'rgba(255,255,255,.38)';

// Small reader for the figure markup: elements with double-quoted attributes, nothing else.
function parse(markup) {
  const root = { tag: '#root', attrs: {}, kids: [] };
  const stack = [root];
  const re = /<(\/?)([a-z]+)((?:\s+[a-zA-Z][a-zA-Z0-9-]*="[^"]*")*)\s*(\/?)>/gy;
  let m;
  let end = 0;
  while ((m = re.exec(markup))) {
    end = re.lastIndex;
    const [, close, tag, attrText, self] = m;
    if (close) {
      assert.equal(stack.pop().tag, tag, 'tags nest');
      continue;
    }
    const attrs = {};
    for (const [, k, v] of attrText.matchAll(/([a-zA-Z][a-zA-Z0-9-]*)="([^"]*)"/g)) {
      assert.ok(!(k in attrs), `duplicate ${k}`);
      attrs[k] = v;
    }
    const el = { tag, attrs, kids: [] };
    stack.at(-1).kids.push(el);
    if (!self) stack.push(el);
  }
  assert.equal(end, markup.length, 'the whole text is markup');
  assert.equal(stack.length, 1, 'every element is closed');
  assert.equal(root.kids.length, 1);
  return root.kids[0];
}

// attribute name → values text of an element's animate children
const anims = (el) => Object.fromEntries(el.kids.map((a) => [a.attrs.attributeName, a.attrs.values]));
const bones = (svg) => svg.kids.filter((e) => e.tag === 'line').slice(-BONES.length);
const circles = (svg) => svg.kids.filter((e) => e.tag === 'circle');

test('an unknown key draws the squat', () => {
  for (const key of ['nope', '', undefined, 'toString', '__proto__', 'constructor']) {
    assert.equal(fig(key, 52), fig('squat', 52), String(key));
  }
  assert.notEqual(fig('lunge', 52), fig('squat', 52));
});

test('the frame: class, view box, size, hidden from assistive technology, optional background', () => {
  const plain = parse(fig('squat', 40));
  assert.deepEqual(plain.attrs, { class: 'fig', viewBox: '0 -6 100 104', width: '40', height: '40', 'aria-hidden': 'true' });
  const dark = parse(fig('squat', 230, '#1A1A1C'));
  assert.equal(dark.attrs.style, 'background:#1A1A1C');
  assert.equal(dark.attrs.width, '230');
  // Floor, nine bones, head and two hands, in this order.
  assert.deepEqual(plain.kids.map((e) => e.tag), [...Array(10).fill('line'), 'circle', 'circle', 'circle']);
  assert.deepEqual(plain.kids[0].attrs, { x1: '6', y1: '93', x2: '94', y2: '93', stroke: 'rgba(255,255,255,.14)',
    'stroke-width': '1.6', 'stroke-linecap': 'round' });
});

test('the near upper arm of the squat', () => {
  const arm = bones(parse(fig('squat', 100)))[7];
  assert.deepEqual({ ...arm.attrs }, { x1: '50', y1: '25', x2: '63', y2: '25', stroke: '#fff', 'stroke-width': '4.2',
    'stroke-linecap': 'round' });
  // s moves in x and y, e1 in x and y as well.
  assert.deepEqual(arm.kids.map((a) => a.attrs.attributeName), ['x1', 'y1', 'x2', 'y2']);
  assert.deepEqual(arm.kids[0].attrs, { attributeName: 'x1', values: '50;57;50', keyTimes: '0.000;0.500;1.000',
    calcMode: 'spline', keySplines: '.45 0 .55 1;.45 0 .55 1', dur: '2.2s', repeatCount: 'indefinite' });
  assert.equal(arm.kids[2].attrs.values, '63;70;63');
  // Attribute order inside the animate element.
  assert.match(fig('squat', 100), /<animate attributeName="x1" values="50;57;50" keyTimes="0.000;0.500;1.000" calcMode="spline" keySplines=".45 0 .55 1;.45 0 .55 1" dur="2.2s" repeatCount="indefinite"\/>/);
});

test('curl animates only the hands', () => {
  const svg = parse(fig('curl', 100));
  const moving = [];
  for (const [i, el] of svg.kids.entries()) for (const a of el.kids) moving.push(`${i}:${a.attrs.attributeName}`);
  // Bones start at index 1 (after the floor): far forearm is bone 2, near forearm bone 9; hands 11 and 12.
  assert.deepEqual(moving, ['2:x2', '2:y2', '9:x2', '9:y2', '11:cx', '11:cy', '12:cx', '12:cy']);
  assert.deepEqual(anims(svg.kids[11]), { cx: '52;61;52', cy: '51;30;51' });
  assert.deepEqual(anims(svg.kids[12]), { cx: '48;59;48', cy: '51;30;51' });
});

test('running and walking swap the near and far limbs between frames', () => {
  for (const key of ['run', 'walk']) {
    const [a, b] = ANIM[key].f;
    for (const [near, far] of [['e1', 'e2'], ['w1', 'w2'], ['k1', 'k2'], ['f1', 'f2']]) {
      assert.deepEqual(b[near], a[far], `${key} ${near}`);
      assert.deepEqual(b[far], a[near], `${key} ${far}`);
      assert.notDeepEqual(a[near], a[far], `${key} ${near} moves`);
    }
  }
  // The climber alternates knees: near knee in on frame 1, far knee on frame 2.
  const [c1, c2] = ANIM.climber.f;
  assert.deepEqual([c1.k1, c2.k2], [[54, 79], [54, 79]]);
  assert.deepEqual([c1.k2, c2.k1], [PUSH_UP.k2, PUSH_UP.k1]);
});

test('side views dim the far limbs; front views draw every limb white', () => {
  const front = ['lateral', 'fly', 'jacks', 'pull'];
  for (const key of Object.keys(ANIM)) {
    const svg = parse(fig(key, 100));
    const strokes = bones(svg).map((b) => b.attrs.stroke);
    const [, w1, w2] = circles(svg);
    if (front.includes(key)) {
      assert.ok(ANIM[key].front, key);
      assert.deepEqual(strokes, Array(9).fill('#fff'), key);
      assert.ok(!fig(key, 100).includes(DIM) && !fig(key, 100).includes('opacity'), key);
    } else {
      assert.ok(!ANIM[key].front, key);
      assert.deepEqual(strokes, [DIM, DIM, DIM, DIM, '#fff', '#fff', '#fff', '#fff', '#fff'], key);
      if (ANIM[key].wt) assert.equal(w2.attrs.opacity, '.55', key);
      else assert.equal(w2.attrs.fill, DIM, key);
    }
    assert.equal(w1.attrs.opacity, undefined, key);
  }
});

test('weights, bar, wall and bench', () => {
  const hinge = circles(parse(fig('hinge', 100)));
  assert.deepEqual(hinge.map((c) => [c.attrs.r, c.attrs.fill]), [['6.2', '#fff'], ['3.6', '#B48AF7'], ['3.6', '#B48AF7']]);
  const lateral = circles(parse(fig('lateral', 100)));
  assert.deepEqual(lateral.slice(1).map((c) => [c.attrs.r, c.attrs.fill, c.attrs.opacity]),
    [['3.6', '#B48AF7', undefined], ['3.6', '#B48AF7', undefined]]);
  const lunge = circles(parse(fig('lunge', 100)));
  assert.deepEqual(lunge.slice(1).map((c) => [c.attrs.r, c.attrs.fill]), [['2.4', '#fff'], ['2.4', DIM]]);

  const extras = (key) => parse(fig(key, 100)).kids.slice(1, -12).map((e) => e.attrs);
  assert.deepEqual(extras('squat'), []);
  assert.deepEqual(extras('pull'), [{ x1: '22', y1: '2', x2: '78', y2: '2', stroke: 'rgba(255,255,255,.35)',
    'stroke-width': '2.4', 'stroke-linecap': 'round' }]);
  assert.deepEqual(extras('legraise').map((a) => a.y1), ['2']);
  assert.deepEqual(extras('wallsit'), [{ x1: '34', y1: '6', x2: '34', y2: '93', stroke: 'rgba(255,255,255,.18)', 'stroke-width': '2' }]);
  assert.deepEqual(extras('bench'), [{ x1: '14', y1: '69', x2: '62', y2: '69', stroke: 'rgba(180,156,224,.35)',
    'stroke-width': '3', 'stroke-linecap': 'round' }]);
  assert.deepEqual(extras('dip').map((a) => [a.x1, a.y1, a.x2]), [['22', '60', '40']]);
  assert.deepEqual(extras('legext').map((a) => [a.x1, a.y1, a.x2]), [['30', '66', '60']]);
  assert.deepEqual(extras('legcurl').map((a) => [a.x1, a.y1, a.x2]), [['12', '87', '82']]);
});

test('cycle lengths, shortest numbers and negative coordinates', () => {
  for (const [key, dur] of [['squat', '2.2s'], ['jumpsquat', '1.2s'], ['jacks', '0.9s'], ['hop', '0.55s'],
    ['plank', '3s'], ['calf', '1.4s']]) {
    const durs = new Set([...fig(key, 60).matchAll(/dur="([^"]*)"/g)].map((m) => m[1]));
    assert.deepEqual([...durs], [dur], key);
  }
  const jump = circles(parse(fig('jumpsquat', 100)));
  assert.deepEqual([jump[1].attrs.cy, anims(jump[1]).cy], ['-5', '-5;73;-5']);
  assert.ok(!/\d\.0"|\d\.0;|"0\d/.test(Object.keys(ANIM).map((k) => fig(k, 100)).join('')), 'no padded numbers');
});

test('holds barely move', () => {
  for (const key of ['plank', 'wallsit']) {
    const [a, b] = ANIM[key].f;
    for (const p of POINTS) {
      for (const i of [0, 1]) assert.ok(Math.abs(a[p][i] - b[p][i]) <= 3, `${key} ${p}`);
    }
  }
});

test('every animation has two complete frames; pose copies without touching its base', () => {
  assert.equal(Object.keys(ANIM).length, 29);
  for (const [key, A] of Object.entries(ANIM)) {
    assert.equal(A.f.length, 2, key);
    for (const f of A.f) assert.deepEqual(Object.keys(f).sort(), [...POINTS].sort(), key);
  }
  for (const base of [ST, FT, SIT, PUSH_UP, LIE]) assert.equal(Object.keys(base).length, 11);
  assert.equal(Object.keys(BENT).length, 7);
  const before = JSON.stringify(ST);
  const p = pose(ST, { w1: [1, 2] });
  p.h[0] = 99;
  assert.equal(JSON.stringify(ST), before);
  assert.deepEqual(p.w1, [1, 2]);
  assert.deepEqual(BONES.map(([a, b]) => a + b), ['se2', 'e2w2', 'pk2', 'k2f2', 'sp', 'pk1', 'k1f1', 'se1', 'e1w1']);
});
