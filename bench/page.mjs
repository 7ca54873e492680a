// Benchmark of the page's redraw and save in headless Chromium: the median time of one page
// switch (the click handler runs go(), which stores the page id and calls render() synchronously)
// for each page, with an empty document and a generated three-year one, and the median time of
// save(). Prints a table; asserts nothing.
//
// Usage: node bench/page.mjs [runs]   (needs the built page: scripts/build or node web/build.mjs)
import { serveDir, launchBrowser, openApp } from '../e2e/lib/browser.mjs';
import { serveHarness } from '../e2e/lib/app-harness.mjs';
import { loadavg, cpus } from 'node:os';

const RUNS = Math.max(5, Number(process.argv[2]) || 41);
const WARM = 5;
const PAGES = ['heute', 'essen', 'training', 'fortschritt', 'profil'];
const FRAME_MS = 16;

// Small deterministic generator, so every run measures the same document.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const key = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

const PROFILE = {
  sex: 'w', age: 34, height: 168, weight: 71.4, waist: 84, activity: 1.375, freq: 1, limits: ['k'],
  goal: 'lose', target: 64, rate: 0.5, startWeight: 78, startDate: '',
};
const TRAIN = { level: 2, days: 4, place: 'g', minutes: 60, seed: 17 };

export function emptyDoc() {
  return { v: 2, profile: { ...PROFILE, startDate: key(new Date()) }, train: { ...TRAIN }, diary: {}, weights: [], custom: [], credit: true };
}

// About 1,100 diary days up to today, each with 5 to 8 food items, water and often activities and a
// training; 150 weights; 20 own foods.
export function bigDoc(now = new Date()) {
  const r = rng(20240611);
  const pick = (a) => a[Math.floor(r() * a.length)];
  const foods = ['Haferflocken', 'Banane', 'Magerquark', 'Vollkornbrot', 'Hähnchenbrust', 'Reis (gekocht)', 'Brokkoli',
    'Lachs', 'Ei', 'Apfel', 'Joghurt natur 1,5 %', 'Nudeln (gekocht)', 'Tomate', 'Käse (Gouda)', 'Mandeln', 'Kartoffeln'];
  const meals = ['frueh', 'mittag', 'abend', 'snack'];
  const acts = [['Spazieren gehen', 3.5], ['Radfahren', 6.8], ['Joggen', 7], ['Yoga', 2.5], ['Schwimmen', 6]];
  const diary = {};
  const DAYS = 1100;
  for (let i = DAYS - 1; i >= 0; i--) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - i, 12);
    const items = [];
    const n = 5 + Math.floor(r() * 4);
    for (let j = 0; j < n; j++) {
      const g = 50 + Math.floor(r() * 250);
      items.push({
        id: `i${i}x${j}`, meal: meals[j % 4], n: pick(foods), g,
        k: Math.round(g * (0.5 + r() * 3)), p: Math.round(r() * 300) / 10, kh: Math.round(r() * 600) / 10, f: Math.round(r() * 200) / 10,
      });
    }
    const dayActs = [];
    if (r() < 0.5) {
      const [type, met] = pick(acts);
      const min = 15 + Math.floor(r() * 60);
      dayActs.push({ id: `a${i}`, type, min, kcal: Math.round(met * PROFILE.weight * min / 600) * 10 });
    }
    const trained = r() < 0.45;
    diary[key(d)] = {
      items, water: Math.floor(r() * 12), acts: dayActs, trained, burned: trained ? 380 : 0,
      sets: trained ? { Kniebeuge: 3, Bankdrücken: 3, Latzug: 2 } : {},
    };
  }
  const weights = [];
  for (let i = 0; i < 150; i++) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - (149 - i) * 7, 8);
    weights.push({ d: key(d), kg: Math.round((78 - i * 0.045 + (r() - 0.5)) * 10) / 10 });
  }
  const custom = Array.from({ length: 20 }, (_, i) => ({
    id: `c${i}`, n: `Eigenes Rezept ${i + 1}`, c: 'Eigene', k: 80 + i * 12, p: 5 + i, kh: 10 + i, f: 2 + i / 2,
    pl: 'Portion', pg: 150 + i * 10,
  }));
  return { v: 2, profile: { ...PROFILE, startDate: key(new Date(now.getTime() - DAYS * 864e5)) }, train: { ...TRAIN }, diary, weights, custom, credit: true };
}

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
