// Benchmark of the page in the engine of the shipped window: the real executable (build/quarn-fit)
// under Xvfb with the page probe preloaded, WebKitGTK.
//
//   - Page switches: a click on a side-bar button, timed from just before the click until style and
//     layout of the new view are done (the probe reads the view's scroll height and the position of
//     its last element, which makes WebKit finish both), with a frame between switches so that every
//     switch starts from a painted page. Pages are visited in side-bar order, so each page is switched
//     to from the one before it. Median and 95th percentile per page, with an empty document and a
//     generated three-year one; then the same with every page drawn anew (a key press before each
//     switch drops the views kept for a return).
//   - Dialogs: each dialog opened by a click on the control that opens it (which has the focus, as a
//     keyboard user's would) until style and layout of the dialog are done, and closed by Escape
//     until the page behind has its focus back and is laid out; on the page it opens from, with the
//     three-year document.
//   - save() after one small change (one more glass of water today, stored through setDay): save is
//     not reachable from the shipped page, so the model modules are bundled and run in the page's own
//     engine and storage beside it; the stored document is put back afterwards. WebKit's clock has a
//     resolution of 1 ms, so each figure is the mean of a batch of ten changes.
//   - --soak [minutes]: rounds through all pages, with a food logged and removed again every fifth
//     round, for ten minutes by default; prints the proportional memory (PSS, smaps_rollup) of the
//     application process and all its descendants (the WebKit web and network processes) after load
//     and every minute.
//   - --baseline EXE: measures another build of the executable beside this one, alternating blocks
//     of switches and dialogs between the two, so that both see the same load of a shared machine.
//   - --chromium: the earlier headless Chromium figures (go + render, script only), for reference.
//
// Usage: node bench/page.mjs [--runs N] [--exe EXE] [--baseline EXE] [--soak [minutes]] [--soak-only] [--chromium]
// Prints figures and asserts nothing. Needs the built executable and probe (scripts/build).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loadavg, cpus } from 'node:os';
import { build } from 'esbuild';
import { ROOT, EXE, removeDir, sleep, startDisplay } from '../e2e/lib/desktop.mjs';
import { launchProbed, loadDocument } from '../e2e/lib/page-probe.mjs';
import { bigDoc, emptyDoc } from '../e2e/lib/sample-docs.mjs';
import { processTree } from '../e2e/lib/proc.mjs';
import { median, quantile } from './stats.mjs';

const PAGES = ['heute', 'essen', 'training', 'fortschritt', 'profil'];

function options(argv) {
  const o = { runs: 40, exe: EXE, baseline: null, soak: 0, soakOnly: false, chromium: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const next = () => argv[++i];
    if (a === '--runs') o.runs = Math.max(10, Number(next()) || 40);
    else if (a === '--exe') o.exe = next();
    else if (a === '--baseline') o.baseline = next();
    else if (a === '--soak' || a === '--soak-only') {
      o.soak = /^\d+(\.\d+)?$/.test(argv[i + 1] || '') ? Number(next()) : 10;
      o.soakOnly = a === '--soak-only';
    } else if (a === '--chromium') o.chromium = true;
    else if (/^\d+$/.test(a)) o.runs = Math.max(10, Number(a));
    else throw new Error(`unknown argument ${a}`);
  }
  return o;
}

// One block of page switches inside the page: `cycles` rounds through the side bar. With `anew`, a
// key press before each switch drops the views kept for a return, so that each page is drawn anew.
const SWITCH_BLOCK = `
  const [pages, anew, cycles] = args;
  const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  const out = Object.fromEntries(pages.map((p) => [p, []]));
  for (let c = 0; c < cycles; c++) {
    for (const p of pages) {
      await frame();
      if (anew) document.dispatchEvent(new KeyboardEvent('keydown'));
      const btn = document.querySelector('#side [data-go="' + p + '"]');
      const t0 = performance.now();
      btn.click();
      // The page's element may be another one after the click (a kept view comes back in its own).
      const view = document.getElementById('view');
      void view.scrollHeight;
      void view.lastElementChild?.getBoundingClientRect().bottom;
      out[p].push(performance.now() - t0);
    }
  }
  return out;`;

// The dialogs: [name, page, the control that opens it].
const DIALOGS = [
  ['Bewegung eintragen', 'heute', '#hact'],
  ['Essen eintragen', 'heute', '#view [data-meal]'],
  ['Eigenes Lebensmittel', 'essen', '#efood'],
  ['Übung', 'training', '#view .exr'],
  ['Gewicht eintragen', 'fortschritt', '#fwadd'],
];

// One block of dialogs opened and closed `times` times each. Work the click leaves for the end of
// its task (microtasks) is counted: the awaited promise runs after it.
const DIALOG_BLOCK = `
  const [dialogs, times] = args;
  const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  const settle = (el) => { void el.scrollHeight; void el.lastElementChild?.getBoundingClientRect().bottom; };
  const out = {};
  for (const [name, page, opener] of dialogs) {
    document.querySelector('#side [data-go="' + page + '"]').click();
    const o = out[name] = { open: [], close: [] };
    for (let i = 0; i < times; i++) {
      await frame();
      const btn = document.querySelector(opener);
      btn.focus();
      await frame();
      let t0 = performance.now();
      btn.click();
      await null;
      settle(document.getElementById('ov'));
      o.open.push(performance.now() - t0);
      await frame();
      t0 = performance.now();
      document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      await null;
      settle(document.getElementById('view'));
      o.close.push(performance.now() - t0);
      if (!document.getElementById('ov').hidden) throw new Error(name + ' stayed open');
    }
  }
  return out;`;

const runIn = (app, body, args) => app.probe.run(`const args = ${JSON.stringify(args)};\n${body}`);

// The model modules as one script that defines `QuarnModel` in the page.
async function modelScript() {
  const out = await build({
    stdin: {
      contents: "export { load, save, S, STORE } from './web/model/state.js';\n" +
        "export { dayData, setDay } from './web/model/diary.js';\nexport { todayKey } from './web/model/util.js';",
      resolveDir: ROOT, loader: 'js',
    },
    bundle: true, format: 'iife', globalName: 'QuarnModel', write: false, logLevel: 'warning',
  });
  return out.outputFiles[0].text;
}

// Times setDay (one more glass today, then back) in the page's engine; the page's own document and
// its stored text are left as they were.
const SAVE_BLOCK = (model) => `
  ${model}
  const [runs, warm] = args;
  const M = QuarnModel;
  const before = localStorage.getItem(M.STORE);
  M.load();
  const k = M.todayKey();
  const out = [];
  try {
    const BATCH = 10;
    for (let i = 0; i < warm + runs; i++) {
      let spent = 0;
      for (let j = 0; j < BATCH; j++) {
        const rec = M.dayData(k);
        rec.water = (Number(rec.water) || 0) % 20 + 1;
        const t0 = performance.now();
        M.setDay(k, rec);
        spent += performance.now() - t0;
      }
      if (i >= warm) out.push(spent / BATCH);
    }
  } finally {
    localStorage.setItem(M.STORE, before);
  }
  return { times: out, bytes: before.length };`;

async function startApp(x, exe, doc) {
  const app = await launchProbed(x, { exe });
  await app.probe.loaded();
  await app.window();
  await loadDocument(app, doc);
  // Settle: fonts, first paint, the first pass of every page.
  await runIn(app, SWITCH_BLOCK, [PAGES, false, 2]);
  return app;
}

async function stopApp(app) {
  app.probe.close();
  await app.kill();
  await removeDir(app.dataHome);
}

const BLOCK = 5;

// Runs `body` in every app, `runs` rounds in blocks of at most BLOCK (its last argument), the order
// of the apps alternating from block to block; returns each app's block results.
async function alternating(apps, runs, body, args) {
  const out = apps.map(() => []);
  for (let r = 0; r * BLOCK < runs; r++) {
    const order = apps.map((_, i) => i);
    if (r % 2) order.reverse();
    for (const i of order) out[i].push(await runIn(apps[i], body, [...args, Math.min(BLOCK, runs - r * BLOCK)]));
  }
  return out;
}

// Joins the blocks' lists of times, key by key (two levels deep for the dialogs).
const joined = (blocks) => blocks.reduce((all, b) => {
  for (const [k, v] of Object.entries(b)) {
    if (Array.isArray(v)) all[k] = [...(all[k] || []), ...v];
    else all[k] = joined([all[k] || {}, v]);
  }
  return all;
}, {});

// Switch and dialog times for each executable, alternating blocks between them.
async function measureSwitches(x, exes, doc, runs) {
  const apps = [];
  for (const exe of exes) apps.push(await startApp(x, exe, doc));
  try {
    const kept = await alternating(apps, runs, SWITCH_BLOCK, [PAGES, false]);
    const anew = await alternating(apps, runs, SWITCH_BLOCK, [PAGES, true]);
    const dialogs = await alternating(apps, runs, DIALOG_BLOCK, [DIALOGS]);
    const model = await modelScript();
    const saves = [];
    for (const app of apps) saves.push(await runIn(app, SAVE_BLOCK(model), [runs, 5]));
    return apps.map((_, i) => ({ pages: joined(kept[i]), anew: joined(anew[i]), dialogs: joined(dialogs[i]), save: saves[i] }));
  } finally {
    for (const app of apps) await stopApp(app);
  }
}

// Proportional set size of a process and all its descendants, in KiB.
function treePss(root) {
  const parts = [];
  for (const { pid, comm } of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const kib = Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] || 0);
      parts.push({ pid, comm, kib });
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return { kib: parts.reduce((s, p) => s + p.kib, 0), parts };
}

// A user's session: rounds through every page of the side bar; every fifth round also logs a food
// from the nutrition page's table and removes it again on the Today page (the document keeps its
// size). Each step waits for a frame and a short pause, as a quick user would.
const SOAK_BLOCK = `
  const [seconds, LOG_EVERY] = args;
  const end = performance.now() + seconds * 1000;
  const pause = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 40)));
  const go = (p) => document.querySelector('#side [data-go="' + p + '"]').click();
  let rounds = 0;
  let logged = 0;
  while (performance.now() < end) {
    const log = rounds % LOG_EVERY === 0;
    go('essen');
    await pause();
    // One row, as a user's click reaches it: a list of all rows held across the pauses would keep
    // the whole table alive after its view is replaced, until the engine's next full collection.
    const rows = log ? document.querySelectorAll('#ftb tr[data-ix]').length : 0;
    const row = rows && document.querySelector('#ftb tr[data-ix]:nth-child(' + ((rounds / LOG_EVERY) % rows + 1) + ')');
    if (row) {
      row.click();
      await pause();
      const ok = document.getElementById('dok');
      if (ok) { ok.click(); logged++; }
      await pause();
    }
    for (const p of ['training', 'fortschritt', 'profil', 'heute']) {
      go(p);
      await pause();
    }
    // The entry just logged is the last of its meal today; its remove button is the last one.
    const dels = document.querySelectorAll('#view [data-item]');
    if (log && logged && dels.length) {
      dels[dels.length - 1].click();
      await pause();
    }
    rounds++;
  }
  return { rounds, logged };`;

async function soak(x, exe, minutes, label) {
  const app = await startApp(x, exe, bigDoc());
  const mib = (k) => (k / 1024).toFixed(0);
  try {
    await sleep(2000);
    const first = treePss(app.pid);
    console.log(`soak (${label}): ${minutes} min of rounds through all pages, a food logged and removed every fifth round, ` +
      'three-year document; PSS of the process tree in MiB (after load: the document loaded and every page shown twice)');
    console.log(`  after load  ${mib(first.kib).padStart(5)}   (${first.parts.map((p) => `${p.comm} ${mib(p.kib)}`).join(', ')})`);
    let last = first;
    let rounds = 0;
    let logged = 0;
    for (let m = 1; m <= minutes; m++) {
      const r = await runIn(app, SOAK_BLOCK, [60, 5]);
      rounds += r.rounds;
      logged += r.logged;
      last = treePss(app.pid);
      console.log(`  minute ${String(m).padStart(2)}   ${mib(last.kib).padStart(5)}   ratio ${(last.kib / first.kib).toFixed(2)}   ` +
        `(${rounds} rounds, ${logged} foods logged; ${last.parts.map((p) => `${p.comm} ${mib(p.kib)}`).join(', ')})`);
    }
    console.log(`  end / after load: ${(last.kib / first.kib).toFixed(2)} (target at most 1.10)`);
  } finally {
    await stopApp(app);
  }
}

const f = (v) => v.toFixed(1).padStart(6);

function printSwitches(label, byDoc) {
  const table = (what, key, target) => {
    console.log(`${what}\npage             empty doc         three-year doc${target ? '    three-year: at most 8 / 16' : ''}`);
    for (const p of PAGES) {
      const e = byDoc.empty[key][p];
      const b = byDoc.big[key][p];
      const ok = median(b) <= 8 && quantile(b, 0.95) <= 16;
      console.log(`${p.padEnd(17)}${f(median(e))} / ${f(quantile(e, 0.95))}   ${f(median(b))} / ${f(quantile(b, 0.95))}` +
        (target ? `   ${ok ? 'yes' : 'NO'}` : ''));
    }
  };
  console.log(`\n${label}`);
  table('page switch, click until style and layout are done (ms), median / p95', 'pages', true);
  table('the same with every page drawn anew (no kept views)', 'anew', false);
  const se = byDoc.empty.save;
  const sb = byDoc.big.save;
  console.log(`${'save()'.padEnd(17)}${f(median(se.times))} / ${f(quantile(se.times, 0.95))}   ` +
    `${f(median(sb.times))} / ${f(quantile(sb.times, 0.95))}   (median at most 2; ${(sb.bytes / 1024).toFixed(0)} KiB stored)`);
  console.log('dialog, open / close (ms), median / p95, three-year doc (at most 16)');
  for (const [name] of DIALOGS) {
    const { open, close } = byDoc.big.dialogs[name];
    console.log(`  ${name.padEnd(22)}open ${f(median(open))} / ${f(quantile(open, 0.95))}   close ${f(median(close))} / ${f(quantile(close, 0.95))}`);
  }
}

async function webkit(o) {
  const exes = [o.exe, ...(o.baseline ? [o.baseline] : [])];
  const labels = ['this build', ...(o.baseline ? ['baseline'] : [])];
  const x = await startDisplay();
  try {
    if (!o.soakOnly) {
      const docs = { empty: emptyDoc(), big: bigDoc() };
      const results = exes.map(() => ({}));
      for (const [name, doc] of Object.entries(docs)) {
        const r = await measureSwitches(x, exes, doc, o.runs);
        r.forEach((v, i) => { results[i][name] = v; });
      }
      const big = docs.big;
      const items = Object.values(big.diary).reduce((s, d) => s + d.items.length, 0);
      console.log(`Quarn Fit page benchmark: WebKitGTK, the real executable, ${o.runs} switches per page after two warm-up rounds`);
      console.log(`Three-year document: ${Object.keys(big.diary).length} diary days, ${items} food items, ` +
        `${big.weights.length} weights, ${big.custom.length} own foods`);
      console.log(`Machine: ${cpus().length} CPUs, load average ${loadavg().map((v) => v.toFixed(1)).join(' / ')}`);
      results.forEach((r, i) => printSwitches(`${labels[i]} (${exes[i]})`, r));
    }
    if (o.soak) {
      for (let i = 0; i < exes.length; i++) {
        console.log('');
        await soak(x, exes[i], o.soak, labels[i]);
      }
    }
  } finally {
    await x.stop();
  }
}

// Reference figures: headless Chromium, the synchronous script of a side-bar switch only (go and
// the redraw), switching in side-bar order like the WebKitGTK figures.
async function chromium(runs) {
  const { serveDir, launchBrowser, openApp } = await import('../e2e/lib/browser.mjs');
  const server = await serveDir();
  const browser = await launchBrowser();
  try {
    console.log('\nheadless Chromium (reference): page switch in side-bar order, script only (go and the redraw), median ms');
    console.log('page             empty doc   three-year doc');
    const r = {};
    for (const [name, doc] of Object.entries({ empty: emptyDoc(), big: bigDoc() })) {
      const { context, page, errors } = await openApp(browser, server, { state: doc });
      r[name] = await page.evaluate(({ pages, runs }) => {
        const out = Object.fromEntries(pages.map((p) => [p, []]));
        for (let i = 0; i < 2 + runs; i++) {
          for (const p of pages) {
            const btn = document.querySelector(`#side [data-go="${p}"]`);
            const t0 = performance.now();
            btn.click();
            if (i >= 2) out[p].push(performance.now() - t0);
          }
        }
        return out;
      }, { pages: PAGES, runs });
      await context.close();
      if (errors.length) throw new Error('page errors: ' + errors.map(String).join('; '));
    }
    for (const id of PAGES) console.log(`${id.padEnd(17)}${f(median(r.empty[id]))}      ${f(median(r.big[id]))}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

async function main() {
  const o = options(process.argv.slice(2));
  await webkit(o);
  if (o.chromium) await chromium(o.runs);
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
