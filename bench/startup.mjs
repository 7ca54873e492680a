// bench/startup: wall time from process start until the application page has finished loading,
// for the application's start-up path (build/bench/startup-shell: the runtime, the context thread,
// the embedded bundle with its forwarding page) beside a bare WebKitGTK window loading the same
// built page from a file (build/bench/startup-bare). Runs alternate, each with a fresh data folder,
// on one private X server. Prints figures; asserts nothing.
//   node bench/startup.mjs [runs]
import { join } from 'node:path';
import { BUILD_DIR, launch, removeDir, startDisplay, waitFor } from '../e2e/lib/desktop.mjs';

const runs = Number(process.argv[2] || 7);
const page = join(BUILD_DIR, 'bundle', 'quarn-fit', 'index.html');
const programs = {
  shell: { exe: join(BUILD_DIR, 'bench', 'startup-shell'), args: [] },
  bare: { exe: join(BUILD_DIR, 'bench', 'startup-bare'), args: [page] },
};

async function once(x, { exe, args }) {
  const started = process.hrtime.bigint();
  const app = await launch(x, { exe, args });
  try {
    await waitFor(() => app.stdout().includes('LOADED'), { timeout: 60000, interval: 5, what: `${exe} to load` });
    return Number(process.hrtime.bigint() - started) / 1e6;
  } finally {
    app.kill();
    await app.exited;
    await removeDir(app.dataHome);
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const x = await startDisplay();
try {
  // One unmeasured start of each warms the file system cache and fontconfig.
  await once(x, programs.shell);
  await once(x, programs.bare);
  const times = { shell: [], bare: [] };
  for (let i = 0; i < runs; i++) {
    for (const name of i % 2 ? ['bare', 'shell'] : ['shell', 'bare']) times[name].push(await once(x, programs[name]));
  }
  const fmt = (xs) => xs.map((t) => t.toFixed(0)).join(' ');
  console.log(`start-up until the application page has loaded, ${runs} runs each (ms)`);
  console.log(`  runtime + bundle: median ${median(times.shell).toFixed(0)}  [${fmt(times.shell)}]`);
  console.log(`  bare WebKitGTK:   median ${median(times.bare).toFixed(0)}  [${fmt(times.bare)}]`);
  console.log(`  ratio (median runtime / median bare): ${(median(times.shell) / median(times.bare)).toFixed(3)}`);
} finally {
  await x.stop();
}
