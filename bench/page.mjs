// Benchmark of the page's redraw and save in headless Chromium: the median time of one page
// switch (the click handler runs go(), which stores the page id and calls render() synchronously)
// for each page, with an empty document and a generated three-year one, and the median time of
// save(). Prints a table; asserts nothing.
//
// Usage: node bench/page.mjs [runs]   (needs the built page: scripts/build or node web/build.mjs)
import { serveDir, launchBrowser, openApp } from '../e2e/lib/browser.mjs';
import { serveHarness } from '../e2e/lib/app-harness.mjs';
import { loadavg, cpus } from 'node:os';
import { bigDoc, emptyDoc } from '../e2e/lib/sample-docs.mjs';

const RUNS = Math.max(5, Number(process.argv[2]) || 41);
const WARM = 5;
const PAGES = ['heute', 'essen', 'training', 'fortschritt', 'profil'];
const FRAME_MS = 16;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// Clicks a side-bar page button inside the page and times the synchronous work of the click.
async function timeSwitch(page, id, runs) {
  return page.evaluate(({ id, runs, warm }) => {
    const btn = () => document.querySelector(`#side [data-go="${id}"]`);
    const out = [];
    for (let i = 0; i < warm + runs; i++) {
      const t0 = performance.now();
      btn().click();
      const t1 = performance.now();
      if (i >= warm) out.push(t1 - t0);
    }
    return { times: out, drawn: document.querySelector('#view').innerHTML.length > 0 };
  }, { id, runs, warm: WARM });
}

async function measureRenders(browser, server, doc) {
  const { context, page, errors } = await openApp(browser, server, { storage: { 'quarnfit.v2': JSON.stringify(doc) } });
  const res = {};
  for (const id of PAGES) {
    const { times, drawn } = await timeSwitch(page, id, RUNS);
    res[id] = { ms: median(times), max: Math.max(...times), drawn };
  }
  await context.close();
  if (errors.length) throw new Error('page errors: ' + errors.map(String).join('; '));
  return res;
}

// save() is not reachable from the shipped page; the test copy of the page hands it out.
async function measureSave(browser, server, doc) {
  const { context, page } = await openApp(browser, server, { storage: { 'quarnfit.v2': JSON.stringify(doc) } });
  const r = await page.evaluate(({ runs, warm }) => {
    // The timer's resolution is coarse; a fast save is timed in batches.
    let t0 = performance.now();
    window.__save();
    const batch = performance.now() - t0 < 1 ? 200 : 1;
    const out = [];
    for (let i = 0; i < warm + runs; i++) {
      t0 = performance.now();
      for (let j = 0; j < batch; j++) window.__save();
      const t1 = performance.now();
      if (i >= warm) out.push((t1 - t0) / batch);
    }
    return { times: out, bytes: localStorage.getItem('quarnfit.v2').length };
  }, { runs: RUNS, warm: WARM });
  await context.close();
  return { ms: median(r.times), bytes: r.bytes };
}

const f = (x) => x.toFixed(2).padStart(8);

async function main() {
  const server = await serveDir();
  const harness = await serveHarness(`import { save } from './web/model/state.js'; window.__save = save;`);
  const browser = await launchBrowser();
  try {
    const docs = { empty: emptyDoc(), big: bigDoc() };
    const r = {};
    for (const [name, doc] of Object.entries(docs)) {
      r[name] = await measureRenders(browser, server, doc);
      r[name].save = await measureSave(browser, harness, doc);
    }
    const big = docs.big;
    const items = Object.values(big.diary).reduce((s, d) => s + d.items.length, 0);
    console.log(`Quarn Fit page benchmark: headless Chromium, median of ${RUNS} runs after ${WARM} warm-up runs`);
    console.log(`Three-year document: ${Object.keys(big.diary).length} diary days, ${items} food items, ` +
      `${big.weights.length} weights, ${big.custom.length} own foods, ${(r.big.save.bytes / 1024).toFixed(0)} KiB stored`);
    // Figures from a busy machine are not comparable: say how busy it was.
    console.log(`Machine: ${cpus().length} CPUs, load average ${loadavg().map((x) => x.toFixed(1)).join(' / ')}`);
    console.log('');
    console.log('page switch (go + render)   empty ms   3-year ms   3-year max   under 16 ms');
    for (const id of PAGES) {
      const e = r.empty[id];
      const b = r.big[id];
      const note = !b.drawn ? '  (no view registered in this build)' : '';
      console.log(`${id.padEnd(27)}${f(e.ms)}    ${f(b.ms)}    ${f(b.max)}     ${b.ms < FRAME_MS ? 'yes' : 'NO '}${note}`);
    }
    console.log(`${'save()'.padEnd(27)}${f(r.empty.save.ms)}    ${f(r.big.save.ms)}`);
  } finally {
    await browser.close();
    await server.close();
    await harness.close();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
