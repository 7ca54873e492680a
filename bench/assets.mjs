// bench/assets: the asset request as the web view makes it, inside the executable users run
// (build/quarn-fit, with the page probe preloaded). The probe times every request of the app's
// scheme at the boundary between WebKit and the program: from WebKit calling the registered scheme
// handler until the handler hands back its answer, on the main thread where both happen. That is the
// program's whole share of a request (lookup, decompression if any, hand-over to a worker thread and
// back, building the response); the rest of the round trip is WebKit's own (the message to the web
// process, the fetch machinery) and is the same for any handler, so it is shown beside it as what
// the page waits for: fetch() until the body has arrived, timed in the page.
//
// Cold: the first request of an entry in a process (the start page, the application page and the
// logo during start-up; the others at their first fetch). Warm: every later request, fetched by the
// page one after the other, each with its own query and without the web view's cache, so each one
// reaches the handler. Every process starts with a fresh data folder. Prints figures; asserts nothing.
//   node bench/assets.mjs [processes] [executable]
// The executable may be another build of the application (say, of the main branch) to compare.
import { resolve } from 'node:path';
import { EXE, removeDir, startDisplay } from '../e2e/lib/desktop.mjs';
import { APP_PAGE, launchProbed } from '../e2e/lib/page-probe.mjs';
import { median, quantile } from './stats.mjs';

const processes = Number(process.argv[2] || 5);
const exe = resolve(process.argv[3] || EXE);
const WARM = 40;
const ENTRIES = [
  '/index.html',
  '/quarn-fit/index.html',
  '/quarn-fit/manifest.webmanifest',
  '/assets/appicons/quarn-fit-512.png',
  '/assets/logo-mark-white.png',
];

// The page's clock is coarse (WebKit rounds it to the millisecond), so the warm fetches are timed
// together and shown as the mean of one.
const fetchAll = `
  const mean = {};
  const sizes = {};
  const get = async (path, i) => (await fetch(path + '?n=' + i, { cache: 'no-store' })).arrayBuffer();
  for (const path of ${JSON.stringify(ENTRIES)}) {
    sizes[path] = (await get(path, 0)).byteLength;
    const t0 = performance.now();
    for (let i = 1; i <= ${WARM}; i++) await get(path, i);
    mean[path] = (performance.now() - t0) / ${WARM};
  }
  return { mean, sizes };`;

const pathOf = (uri) => new URL(uri).pathname;

const cold = Object.fromEntries(ENTRIES.map((p) => [p, []]));
const warm = Object.fromEntries(ENTRIES.map((p) => [p, []]));
const fetched = Object.fromEntries(ENTRIES.map((p) => [p, []]));
let sizes = {};

const x = await startDisplay();
try {
  for (let run = 0; run < processes; run++) {
    const app = await launchProbed(x, { exe });
    try {
      await app.probe.loaded(APP_PAGE);
      const result = await app.probe.run(fetchAll);
      sizes = result.sizes;
      const seen = new Set();
      for (const e of app.probe.events) {
        if (e.event !== 'scheme-request') continue;
        const path = pathOf(e.uri);
        if (!(path in cold)) continue;
        (seen.has(path) ? warm : cold)[path].push(e.handler_ms);
        seen.add(path);
      }
      for (const path of ENTRIES) fetched[path].push(result.mean[path]);
    } finally {
      app.probe.close();
      await app.kill();
      await removeDir(app.dataHome);
    }
  }
} finally {
  await x.stop();
}

const f = (v) => (v < 0.1 ? v.toFixed(4) : v.toFixed(2));
const range = (xs) => (xs.length ? `${f(median(xs))} [${f(Math.min(...xs))}–${f(Math.max(...xs))}]` : '-');
const mid80 = (xs) => (xs.length ? `${f(median(xs))} [${f(quantile(xs, 0.1))}–${f(quantile(xs, 0.9))}]` : '-');
console.log(`asset requests of ${exe}, ${processes} processes, ${WARM} warm requests per entry in each (ms)`);
console.log('handler: WebKit calls the scheme handler until the answer is handed back (the program\'s share)');
console.log('fetch: the page\'s fetch() until the body has arrived (WebKit\'s round trip included)');
console.log('handler cold: median [min–max] over processes; handler warm: median [10th–90th percentile] over');
console.log('all requests; fetch warm: mean of one request, median [min–max] over processes');
console.log('');
console.log(`${'entry'.padEnd(36)}${'bytes'.padStart(8)}  ${'handler cold'.padEnd(26)}${'handler warm'.padEnd(28)}fetch warm`);
for (const path of ENTRIES) {
  console.log(`${path.padEnd(36)}${String(sizes[path] ?? '-').padStart(8)}  ${range(cold[path]).padEnd(26)}` +
    `${mid80(warm[path]).padEnd(28)}${range(fetched[path])}`);
}
const allWarm = ENTRIES.flatMap((p) => warm[p]);
console.log('');
console.log(`every warm request through the handler: median ${f(median(allWarm))} ms, 90th percentile ` +
  `${f(quantile(allWarm, 0.9))} ms (target: at most 0.05 ms)`);
