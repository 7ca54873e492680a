// What the X server shows of a program's window while the program starts, reading by reading
// (build/xframes, shell/tests/tools/xframes.c): for desktop tests and benchmarks that judge what the
// user sees, not what the page reports.
//
//   const frames = await watchFrames(x);         // before the program starts
//   const app = await launch(x);
//   const shown = await frames.first(showsContent);  // { ms, colours, dominant, share }
//   await frames.stop();
//
// `ms` is on CLOCK_MONOTONIC, the clock of the page probe's events and of bench/stats.mjs' now().
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { join } from 'node:path';
import { BUILD_DIR } from './desktop.mjs';

export const XFRAMES = join(BUILD_DIR, 'xframes');

// A blank web view, the window's background and the forwarding start page are one colour each; a
// page with text and figures has hundreds.
export const showsContent = (frame) => frame.colours > 16;

// Watches the next window that the window manager of `x` takes on.
export async function watchFrames(x) {
  const child = spawn(XFRAMES, [], { env: x.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((ok) => child.once('exit', ok));
  const lines = createInterface({ input: child.stdout });
  const frames = [];
  const waiters = new Set();
  await new Promise((ok, fail) => {
    exited.then((code) => fail(new Error(`xframes exited (${code}): ${stderr}`)));
    lines.on('line', (line) => {
      if (line === 'ready') return ok();
      frames.push(JSON.parse(line));
      for (const w of waiters) w();
    });
  });
  return {
    frames,
    // Resolves with the first reading for which `test` holds.
    first(test, { timeout = 30000 } = {}) {
      const found = frames.find(test);
      if (found) return Promise.resolve(found);
      return new Promise((ok, fail) => {
        const timer = setTimeout(() => {
          waiters.delete(check);
          fail(new Error(`timed out waiting for a frame of the window (${frames.length} seen)`));
        }, timeout);
        const check = () => {
          const frame = frames.find(test);
          if (!frame) return;
          clearTimeout(timer);
          waiters.delete(check);
          ok(frame);
        };
        waiters.add(check);
      });
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill();
      await exited;
    },
  };
}
