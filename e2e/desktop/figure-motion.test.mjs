// The stick figures move in the real window as their drawings say, wherever and whenever they are
// drawn. WebKitGTK does not show a script what a <use> draws, so each figure is judged from
// screenshots: beside it lies an inline copy of its drawing on the same clock, and over one cycle the
// figure must look as the copy does, while the copy moves.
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

const PRELUDE = 'const $ = (s) => { const e = document.querySelector(s); if (!e) throw new Error("no " + s); return e; };' +
  'const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));' +
  'const go = (p) => $(`#side [data-go="${p}"]`).click();';

// Picks, among the figures inside `within` that lie in the window, the one whose bones move most,
// and lays an inline copy of its drawing, on the clock of the shared drawings, over a corner of the
// window that the figure does not cover. Returns the figure's and the copy's boxes (window pixels,
// whole numbers; the copy sits at the same fraction of a pixel) and the cycle in seconds.
const MARK = `
  const within = args[0];
  document.getElementById('figcopy')?.remove();
  const reach = (svg) => {
    const g = document.querySelector(svg.querySelector('use').getAttribute('href'));
    let most = 0;
    for (const a of g.querySelectorAll('line > animate')) {
      const v = a.getAttribute('values').split(';').map(Number);
      most = Math.max(most, Math.max(...v) - Math.min(...v));
    }
    return { g, most };
  };
  const inside = (r) => r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
  const figs = [...document.querySelectorAll(within + ' svg.fig')].filter((f) => inside(f.getBoundingClientRect()));
  if (!figs.length) throw new Error('no figure in ' + within);
  const fig = figs.map((f) => [f, reach(f).most]).sort((a, b) => b[1] - a[1])[0][0];
  const { g } = reach(fig);
  const r = fig.getBoundingClientRect();
  const copy = document.createElement('div');
  copy.id = 'figcopy';
  copy.innerHTML = fig.outerHTML.replace(/<use[^>]*>(<\\/use>)?/, g.innerHTML);
  const left = r.right < innerWidth / 2 ? innerWidth - r.width - 20 : 20;
  const top = r.bottom < innerHeight / 2 ? innerHeight - r.height - 20 : 20;
  copy.style.cssText = 'position:fixed;z-index:99999;left:' + (left + r.left % 1) + 'px;top:' + (top + r.top % 1) + 'px';
  document.body.append(copy);
  copy.firstElementChild.setCurrentTime(document.getElementById('figdefs').getCurrentTime());
  await painted();
  const box = (e) => { const b = e.getBoundingClientRect(); return [Math.floor(b.left), Math.floor(b.top), Math.ceil(b.width) + 1, Math.ceil(b.height) + 1]; };
  return { fig: box(fig), copy: box(copy.firstElementChild), key: g.id, reach: reach(fig).most,
    cycle: parseFloat(g.querySelector('animate').getAttribute('dur')) };`;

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
  await app.probe.run("document.getElementById('figcopy').remove()");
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
  ['exercise-dialog', `const best = [...document.querySelectorAll('#view .exr')].map((b) => {
      const vs = [...document.querySelector(b.querySelector('use').getAttribute('href')).querySelectorAll('line > animate')]
        .map((a) => a.getAttribute('values').split(';').map(Number));
      return [b, Math.max(0, ...vs.map((v) => Math.max(...v) - Math.min(...v)))];
    }).sort((a, b) => b[1] - a[1])[0][0];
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
      assert.ok(r.apart <= 0.25 * r.moves, `the figure moves as its copy does: ${info}`);
    });
  }
});
