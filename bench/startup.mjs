// bench/startup: wall time from process start until the application page has finished loading,
// for the executable users run (build/quarn-fit) beside a bare WebKitGTK window of our own
// (build/bench/startup-bare) that loads the same forwarding page from the built bundle folder.
// Both run with the page probe preloaded, and both are timed to the same event: the probe's
// load-finished of .../quarn-fit/index.html, stamped in the process with the monotonic clock that
// the start is stamped with here. Runs go in pairs, the order alternating, each run with a fresh
// data folder, on one private X server. Beside the wall time, the processor time that the process
// and its children (the web and network processes) have used by then: on a shared, busy machine the
// wall time mostly measures the other load, the processor time much less. Prints figures; asserts
// nothing.
//   node bench/startup.mjs [pairs] [executable]
// The executable may be another build of the application (say, of the main branch) to compare.
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';
import { BUILD_DIR, EXE, removeDir, startDisplay } from '../e2e/lib/desktop.mjs';
import { launchProbed } from '../e2e/lib/page-probe.mjs';
import { processTree } from './proc.mjs';
import { median, quantile, now } from './stats.mjs';

const pairs = Math.max(10, Number(process.argv[2] || 10));
const exe = resolve(process.argv[3] || EXE);
const sides = {
  app: { exe, args: [] },
  bare: { exe: join(BUILD_DIR, 'bench', 'startup-bare'), args: [join(BUILD_DIR, 'bundle', 'index.html')] },
};
const isAppPage = (uri) => /\/quarn-fit\/index\.html$/.test(uri);
const TICK_MS = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// User and system time of `pid` and all its descendants so far (ms, in clock ticks).
function treeCpuMs(pid) {
  const ticks = processTree(pid).reduce((sum, { fields }) => sum + Number(fields[11]) + Number(fields[12]), 0);
  return ticks * TICK_MS;
}

async function once(x, side) {
  const started = now();
  const app = await launchProbed(x, side);
  try {
    const loaded = await app.probe.loaded(isAppPage);
    return { wall: loaded.ms - started, cpu: treeCpuMs(app.pid) };
  } finally {
    app.probe.close();
    app.kill();
    await app.exited;
    await removeDir(app.dataHome);
  }
}

const x = await startDisplay();
try {
  // One unmeasured start of each warms the file system cache and fontconfig.
  await once(x, sides.app);
  await once(x, sides.bare);
  const runs = { app: [], bare: [] };
  for (let i = 0; i < pairs; i++) {
    for (const side of i % 2 ? ['bare', 'app'] : ['app', 'bare']) runs[side].push(await once(x, sides[side]));
  }
  const spread = (xs, digits) =>
    `quartiles ${quantile(xs, 0.25).toFixed(digits)}–${quantile(xs, 0.75).toFixed(digits)}, ` +
    `range ${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)}`;
  const show = (what) => {
    const app = runs.app.map((r) => r[what]);
    const bare = runs.bare.map((r) => r[what]);
    const ratios = app.map((a, i) => a / bare[i]);
    console.log(`  application  median ${median(app).toFixed(0)} (${spread(app, 0)})  [${app.map((t) => t.toFixed(0)).join(' ')}]`);
    console.log(`  bare         median ${median(bare).toFixed(0)} (${spread(bare, 0)})  [${bare.map((t) => t.toFixed(0)).join(' ')}]`);
    console.log(`  ratio application / bare, per pair: median ${median(ratios).toFixed(3)} (${spread(ratios, 3)})`);
  };
  console.log(`start until the application page has loaded, ${pairs} pairs, alternating`);
  console.log(`application: ${exe}`);
  console.log('bare: a bare WebKitGTK window loading the same forwarding page from the bundle folder');
  console.log('wall time (ms)');
  show('wall');
  console.log('processor time of the process and its children by then (ms)');
  show('cpu');
  console.log('target: median wall-time ratio at most 1.05');
} finally {
  await x.stop();
}
