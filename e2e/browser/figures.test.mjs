// Every stick figure rendered by Chromium: it must parse as SVG, its animations must run, and every
// point of both frames must lie inside the view box.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { build } from 'esbuild';
import { ROOT, launchBrowser } from '../lib/browser.mjs';

let browser, page, keys;

before(async () => {
  const out = await build({
    entryPoints: [join(ROOT, 'web/engine/figures.js')], bundle: true, format: 'iife', globalName: 'Figures', write: false,
  });
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.setContent('<!doctype html><html><body style="background:#000"><div id="box"></div></body></html>');
  await page.addScriptTag({ content: out.outputFiles[0].text });
  keys = await page.evaluate(() => Object.keys(Figures.ANIM));
});
after(async () => { await browser?.close(); });

test('all 29 figures parse as SVG with every point of both frames inside the view box', async () => {
  assert.equal(keys.length, 29);
  const results = await page.evaluate((list) => list.map((key) => {
    const box = document.getElementById('box');
    const markup = Figures.fig(key, 120, '#1A1A1C');
    box.innerHTML = markup;
    const svg = box.firstElementChild;
    const problems = [];
    if (!(svg instanceof SVGSVGElement) || box.children.length !== 1) problems.push('not one svg element');

    // As a standalone document the same text must be well-formed SVG.
    const xml = markup.replace('<svg ', '<svg xmlns="http://www.w3.org/2000/svg" ');
    const doc = new DOMParser().parseFromString(xml, 'image/svg+xml');
    if (doc.getElementsByTagName('parsererror').length) problems.push('not well-formed');
    if (doc.documentElement.namespaceURI !== 'http://www.w3.org/2000/svg') problems.push('wrong namespace');

    const vb = svg.viewBox.baseVal;
    if ([vb.x, vb.y, vb.width, vb.height].join(' ') !== '0 -6 100 104') problems.push('view box');
    const animates = svg.querySelectorAll('animate');
    for (const a of animates) if (!(a instanceof SVGAnimateElement)) problems.push('animate not recognised');

    // Sample the running animation at frame 1 (start) and frame 2 (half a cycle).
    const dur = parseFloat(animates[0]?.getAttribute('dur') || '2.2');
    svg.pauseAnimations();
    const frames = [];
    for (const t of [0, dur / 2]) {
      svg.setCurrentTime(t);
      const pts = [];
      for (const l of svg.querySelectorAll('line')) {
        pts.push([l.x1.animVal.value, l.y1.animVal.value], [l.x2.animVal.value, l.y2.animVal.value]);
      }
      for (const c of svg.querySelectorAll('circle')) pts.push([c.cx.animVal.value, c.cy.animVal.value]);
      frames.push(pts);
    }
    const bad = frames.flat().filter(([x, y]) => !(x >= 0 && x <= 100 && y >= -6 && y <= 98));
    if (bad.length) problems.push('outside: ' + JSON.stringify(bad));
    const moved = frames[0].some(([x, y], i) => Math.abs(x - frames[1][i][0]) > 0.01 || Math.abs(y - frames[1][i][1]) > 0.01);
    return { key, problems, animates: animates.length, moved, frames };
  }), keys);

  for (const r of results) {
    assert.deepEqual(r.problems, [], r.key);
    assert.ok(r.animates > 0, `${r.key} has animations`);
    assert.ok(r.moved, `${r.key} moves in the browser`);
  }

  // Half a cycle in, the figure stands in frame 2: the squat's near hand at 82,50.
  const squat = results.find((r) => r.key === 'squat');
  const hand = squat.frames[1].at(-2);
  assert.ok(Math.abs(hand[0] - 82) < 0.01 && Math.abs(hand[1] - 50) < 0.01, JSON.stringify(hand));
});
