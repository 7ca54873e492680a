// bench/startup: wall time from process start until the application page has finished loading,
// for the executable users run (build/quarn-fit) beside a bare WebKitGTK window of our own
// (build/bench/startup-bare) that loads the same forwarding page from the built bundle folder.
// Both run with the page probe preloaded, and both are timed to the same event: the probe's
// load-finished of .../quarn-fit/index.html, stamped in the process with the monotonic clock that
// the start is stamped with here. Runs go in pairs, the order alternating, each run with a fresh
// data folder, on one private X server. Prints figures; asserts nothing.
//   node bench/startup.mjs [pairs] [executable]
// The executable may be another build of the application (say, of the main branch) to compare.
import { join, resolve } from 'node:path';
import { BUILD_DIR, EXE, removeDir, startDisplay } from '../e2e/lib/desktop.mjs';
import { launchProbed } from '../e2e/lib/page-probe.mjs';
import { median, quantile, now } from './stats.mjs';

const pairs = Math.max(10, Number(process.argv[2] || 10));
const exe = resolve(process.argv[3] || EXE);
const sides = {
  app: { exe, args: [] },
  bare: { exe: join(BUILD_DIR, 'bench', 'startup-bare'), args: [join(BUILD_DIR, 'bundle', 'index.html')] },
};
const isAppPage = (uri) => /\/quarn-fit\/index\.html$/.test(uri);

async function once(x, side) {
  const started = now();
  const app = await launchProbed(x, side);
  try {
    const loaded = await app.probe.loaded(isAppPage);
    return loaded.ms - started;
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
  const times = { app: [], bare: [] };
  const ratios = [];
  for (let i = 0; i < pairs; i++) {
    const t = {};
    for (const side of i % 2 ? ['bare', 'app'] : ['app', 'bare']) t[side] = await once(x, sides[side]);
    times.app.push(t.app);
    times.bare.push(t.bare);
    ratios.push(t.app / t.bare);
  }
  const ms = (xs) => xs.map((t) => t.toFixed(0)).join(' ');
  const spread = (xs, digits) =>
    `quartiles ${quantile(xs, 0.25).toFixed(digits)}–${quantile(xs, 0.75).toFixed(digits)}, ` +
    `range ${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)}`;
  console.log(`start until the application page has loaded, ${pairs} pairs, alternating (ms)`);
  console.log(`  ${exe}`);
  console.log(`    median ${median(times.app).toFixed(0)} (${spread(times.app, 0)})  [${ms(times.app)}]`);
  console.log(`  bare WebKitGTK window, same forwarding page`);
  console.log(`    median ${median(times.bare).toFixed(0)} (${spread(times.bare, 0)})  [${ms(times.bare)}]`);
  console.log(`  ratio application / bare, per pair: median ${median(ratios).toFixed(3)} (${spread(ratios, 3)})`);
  console.log('  target: median ratio at most 1.05');
} finally {
  await x.stop();
}
