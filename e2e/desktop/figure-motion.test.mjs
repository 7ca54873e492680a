// The stick figures move in the real window as their drawings say, wherever and whenever they are
// drawn. WebKitGTK does not show a script what a <use> draws, so each figure is judged from
// screenshots: an inline copy of its drawing runs on the same clock, and over one cycle the figure
// must look as the copy does, while the copy moves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { screenshot, sleep } from '../lib/desktop.mjs';
import { loadDocument, probedApp } from '../lib/page-probe.mjs';
import { emptyDoc } from '../lib/sample-docs.mjs';

const run = promisify(execFile);

let x, app, win, stop;
before(async () => {
  ({ x, app, win, stop } = await probedApp());
  await loadDocument(app, emptyDoc());
});
after(() => stop?.());

// Page helpers; `drawing(el)` is the shared drawing that the figure in `el` shows, and how far its
// bones move (the largest range of a line end, in drawing units).
const PRELUDE = `const $ = (s) => { const e = document.querySelector(s); if (!e) throw new Error('no ' + s); return e; };
  const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const go = (p) => $('#side [data-go="' + p + '"]').click();
  const drawing = (el) => {
    const g = document.querySelector(el.querySelector('use').getAttribute('href'));
    const ranges = [...g.querySelectorAll('line > animate')].map((a) => a.getAttribute('values').split(';').map(Number));
    return { g, reach: Math.max(0, ...ranges.map((v) => Math.max(...v) - Math.min(...v))) };
  };`;

// Picks, among the figures inside `within` that lie in the window, the one whose bones move most,
// and lays an inline copy of its drawing over a corner of the window that the figure does not cover.
// The copy lies in the element of the shared drawings, whose clock it then runs on: the figure and
// the copy take each pose in the same step. Returns the figure's and the copy's boxes in window
// pixels (the engine draws the figure from the whole pixel nearest to its box) and the cycle in
// seconds.
const MARK = `
  const within = args[0];
  const defs = document.getElementById('figdefs');
  const inside = (r) => r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
  const figs = [...document.querySelectorAll(within + ' svg.fig')].filter((f) => inside(f.getBoundingClientRect()));
  if (!figs.length) throw new Error('no figure in ' + within);
  const fig = figs.sort((a, b) => drawing(b).reach - drawing(a).reach)[0];
  const { g, reach } = drawing(fig);
  const r = fig.getBoundingClientRect();
  const left = r.right < innerWidth / 2 ? Math.round(innerWidth - r.width - 20) : 20;
  const top = r.bottom < innerHeight / 2 ? Math.round(innerHeight - r.height - 20) : 20;
  const d = defs.getBoundingClientRect();
  window.__defsStyle = defs.getAttribute('style');
  defs.style.overflow = 'visible';
  defs.style.zIndex = '99999';
  // As the figure's view box (0 -6 100 104) maps the drawing into its square: scaled to the height,
  // centred across. A nested <svg> would run a clock of its own.
  const x = left - d.left;
  const y = top - d.top;
  const k = r.height / 104;
  let bg = fig;
  while (/^rgba\(.*, 0\)$|^transparent$/.test(getComputedStyle(bg).backgroundColor)) bg = bg.parentElement;
  defs.insertAdjacentHTML('beforeend', '<g id="figcopy"><rect x="' + x + '" y="' + y + '" width="' + r.width + '" height="' + r.height +
    '" fill="' + getComputedStyle(bg).backgroundColor + '"/><g transform="translate(' + (x + (r.width - 100 * k) / 2) + ' ' + (y + 6 * k) +
    ') scale(' + k + ')">' + g.innerHTML + '</g></g>');
  await painted();
  const box = (b) => [Math.round(b.left), Math.round(b.top), Math.ceil(r.width), Math.ceil(r.height)];
  return { fig: box(r), copy: box({ left, top }), key: g.id, reach,
    cycle: parseFloat(g.querySelector('animate').getAttribute('dur')) };`;

const UNMARK = `const defs = document.getElementById('figdefs');
  document.getElementById('figcopy').remove();
  defs.setAttribute('style', window.__defsStyle);`;

async function pixels(file, [l, t, w, h]) {
  const { stdout } = await run('convert', [file, '-crop', `${w}x${h}+${l}+${t}`, '+repage', '-depth', '8', 'rgb:-'],
    { encoding: 'buffer', maxBuffer: 64 << 20 });
  return stdout;
}

// Pixels whose colour differs clearly between two pictures of the same size.
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) > 64) n++;
  }
  return n;
}

// Screenshots over a little more than one cycle. Returns the copy's largest change from the first
// picture (how far the drawing moves) and the largest difference between the figure and its copy
// in one picture.
async function judge(name, within) {
  const m = await app.probe.run(`const args = ${JSON.stringify([within])}; ${PRELUDE} ${MARK}`);
  const shots = [];
  const end = Date.now() + m.cycle * 1100;
  for (let i = 0; Date.now() < end || i < 8; i++) {
    const file = await screenshot(x, win, `figure-motion-${name}-${i}`);
    shots.push([await pixels(file, m.fig), await pixels(file, m.copy)]);
  }
  await app.probe.run(UNMARK);
  const moves = Math.max(...shots.map(([, c]) => differing(c, shots[0][1])));
  const apart = Math.max(...shots.map(([f, c]) => differing(f, c)));
  return { ...m, shots: shots.length, moves, apart };
}

// [name, what leads there, the figures judged]
const CASES = [
  ['today', "go('heute'); for (let i = 0; i < 7 && !document.querySelector('.thumbs'); i++) $('#hnext').click(); $('.thumbs')", '#view .thumbs'],
  ['week', "go('training')", '#view .week'],
  ['week-redrawn', "$('#tmin [data-v=\"45\"]').click()", '#view .week'],
  // The dialog opens on the exercise whose figure moves most; the workout starts at it.
  ['exercise-dialog', `const best = [...document.querySelectorAll('#view .exr')].sort((a, b) => drawing(b).reach - drawing(a).reach)[0];
    best.scrollIntoView({ block: 'center' }); best.click()`, '#ov'],
  ['workout', "$('#exgo').click()", '#view .wofig'],
  ['week-after-workout', "$('#woplan').click()", '#view .week'],
];

test('every figure moves as an inline copy of its drawing does, after a round through the pages', async (t) => {
  // A round through every page draws and sets aside views with figures; each case then shows its
  // figures for more than a second before the next one is drawn.
  await app.probe.run(`${PRELUDE} for (const p of ['heute', 'essen', 'training', 'fortschritt', 'profil']) { go(p); await painted(); }`);
  for (const [name, script, within] of CASES) {
    await t.test(name, async (st) => {
      await app.probe.run(`${PRELUDE} ${script}; await painted();`);
      await sleep(1200);
      const r = await judge(name, within);
      const info = JSON.stringify(r);
      st.diagnostic(info);
      assert.ok(r.moves > 0.01 * r.fig[2] * r.fig[3], `the copy moves: ${info}`);
      assert.ok(r.apart <= 0.1 * r.moves, `the figure moves as its copy does: ${info}`);
    });
  }
});
