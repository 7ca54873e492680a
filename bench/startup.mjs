// bench/startup: wall time from process start until the application page has finished loading,
// and until the window first shows the page's content, for the executable users run
// (build/quarn-fit) beside a bare WebKitGTK window of our own (build/bench/startup-bare) that loads
// the same forwarding page from the built bundle folder. Both run with the page probe preloaded, and
// both are timed to the same events: the probe's load-finished of .../quarn-fit/index.html, stamped in
// the process with the monotonic clock that the start is stamped with here, and the first reading of
// the window by build/xframes that shows more than a few colours (see e2e/lib/frames.mjs), stamped
// by the X server with the same clock when it was drawn. Runs go in rounds, one run of each side in
// rotating order, each run with a fresh data folder, on one private X server. Beside the wall time,
// the processor time that the process and its children (the web and network processes) have used by
// the page's load: on a shared, busy machine the wall time mostly measures the other load, the
// processor time much less. Prints figures; asserts nothing.
//   node bench/startup.mjs [rounds] [executable] [--baseline EXE] [--data DIR]
// The executable may be another build of the application (say, of the main branch) to compare;
// --baseline EXE runs another build in the same rounds as a third side, so that a change is measured
// before and after in one session. --data DIR starts the application sides from a copy of DIR as
// their data folder ($XDG_DATA_HOME), say one holding the three-year document, so that the start
// reads and checks a real store; without it every start finds an empty folder.
import { execFileSync } from 'node:child_process';
import { cp } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { BUILD_DIR, EXE, freshDir, removeDir, startDisplay } from '../e2e/lib/desktop.mjs';
import { showsContent, watchFrames } from '../e2e/lib/frames.mjs';
import { launchProbed } from '../e2e/lib/page-probe.mjs';
import { processTree } from '../e2e/lib/proc.mjs';
import { median, quantile, now } from './stats.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? resolve(args.splice(at, 2)[1]) : null;
};
const baseline = option('--baseline');
const data = option('--data');
const rounds = Math.max(10, Number(args[0] || 10));
const sides = {
  application: { exe: resolve(args[1] || EXE), args: [], data },
  ...(baseline ? { baseline: { exe: baseline, args: [], data } } : {}),
  bare: { exe: join(BUILD_DIR, 'bench', 'startup-bare'), args: [join(BUILD_DIR, 'bundle', 'index.html')] },
};
const names = Object.keys(sides);
const isAppPage = (uri) => /\/quarn-fit\/index\.html$/.test(uri);
const TICK_MS = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// User and system time of `pid` and all its descendants so far (ms, in clock ticks).
function treeCpuMs(pid) {
  const ticks = processTree(pid).reduce((sum, { fields }) => sum + Number(fields[11]) + Number(fields[12]), 0);
  return ticks * TICK_MS;
}

async function once(x, { data: from, ...side }) {
  const dataHome = await freshDir();
  if (from) await cp(from, dataHome, { recursive: true });
  const frames = await watchFrames(x);
  const started = now();
  const app = await launchProbed(x, { ...side, dataHome });
  try {
    const loaded = await app.probe.loaded(isAppPage);
    const cpu = treeCpuMs(app.pid);
    const shown = await frames.first(showsContent);
    return { wall: loaded.ms - started, cpu, frame: shown.ms - started };
  } finally {
    await frames.stop();
    app.probe.close();
    await app.kill();
    await removeDir(app.dataHome);
  }
}

const x = await startDisplay();
try {
  // One unmeasured start of each warms the file system cache and fontconfig.
  for (const name of names) await once(x, sides[name]);
  const runs = Object.fromEntries(names.map((name) => [name, []]));
  for (let i = 0; i < rounds; i++) {
    const order = [...names.slice(i % names.length), ...names.slice(0, i % names.length)];
    for (const name of order) runs[name].push(await once(x, sides[name]));
  }
  const spread = (xs, digits) =>
    `quartiles ${quantile(xs, 0.25).toFixed(digits)}–${quantile(xs, 0.75).toFixed(digits)}, ` +
    `range ${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)}`;
  const show = (what) => {
    const figures = Object.fromEntries(names.map((name) => [name, runs[name].map((r) => r[what])]));
    for (const name of names) {
      const xs = figures[name];
      console.log(`  ${name.padEnd(12)} median ${median(xs).toFixed(0)} (${spread(xs, 0)})  [${xs.map((t) => t.toFixed(0)).join(' ')}]`);
    }
    const ratio = (a, b) => {
      const ratios = figures[a].map((t, i) => t / figures[b][i]);
      console.log(`  ratio ${a} / ${b}, per round: median ${median(ratios).toFixed(3)} (${spread(ratios, 3)})`);
    };
    for (const name of names.filter((n) => n !== 'bare')) ratio(name, 'bare');
    if (baseline) ratio('application', 'baseline');
  };
  console.log(`start until the application page has loaded, and until its content is on screen, ${rounds} rounds, in rotating order`);
  for (const name of names.filter((n) => n !== 'bare')) console.log(`${name}: ${sides[name].exe}`);
  console.log('bare: a bare WebKitGTK window loading the same forwarding page from the bundle folder');
  if (data) console.log(`data folder of the application sides: a copy of ${data} at every start`);
  console.log('wall time until the application page has loaded (ms)');
  show('wall');
  console.log('wall time until the window first shows the page\'s content (ms)');
  show('frame');
  console.log('processor time of the process and its children by the load (ms)');
  show('cpu');
  console.log('target: median ratios of the wall times to the bare window at most 1.00');
} finally {
  await x.stop();
}
