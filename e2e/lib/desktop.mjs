// Shared harness of the desktop tests: the real executable on a private X server (Xvfb, with
// openbox as window manager), a fresh XDG_DATA_HOME per launch, and the window inspected and driven
// from outside the way a user or the window manager would (xdotool, xprop, xwininfo, import).
//
// Typical use:
//   const x = await startDisplay();                     // one X server per test file
//   const app = await launch(x);                         // build/quarn-fit, fresh data folder
//   const win = await app.window();                      // waits for "Quarn Fit" of this process
//   assert.deepEqual(await windowState(x, win), [...]);
//   await closeWindow(x, win);                           // like the title bar's close button
//   const { code, stderr } = await app.exited;
//   await app.kill();                                    // its helpers too, before the folder goes
//   await removeDir(app.dataHome);
//   await x.stop();
//
// Several runs can coexist: Xvfb picks a free display number itself (-displayfd). A launch sees no
// session bus unless the test gives it one (startSessionBus), so the application's single-instance
// hand-over never reaches a developer's own session or another test's process.
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { chmod, mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { randomUUID } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { APP_TITLE, ARTIFACTS, EXE, XCTL } from './app.mjs';
import { endProcesses, processAt } from './proc.mjs';

const run = promisify(execFile);

export { ROOT, BUILD_DIR, EXE, XCTL, ARTIFACTS, APP_IDENTIFIER, APP_TITLE } from './app.mjs';

// Runs xdotool on the display `x` (arguments as strings or numbers).
export const xdotool = (x, ...args) => run('xdotool', args.map(String), { env: x.env });

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Polls `probe` until it returns a truthy value; throws `what` on timeout.
export async function waitFor(probe, { timeout = 30000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

// Starts Xvfb on a free display and openbox on it. Returns { display, env, stop }.
// `env` is process.env with DISPLAY set and WAYLAND_DISPLAY removed.
export async function startDisplay({ width = 1920, height = 1080 } = {}) {
  // Keys do not repeat for half a minute: xdotool releases each key right after pressing it, but on a
  // busy machine the release can come late enough for the server to repeat the key.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset',
    '-ardelay', '30000'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let xvfbErr = '';
  xvfb.stderr.on('data', (d) => { xvfbErr += d; });
  const number = await new Promise((ok, fail) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) ok(text.trim());
    });
    xvfb.once('exit', (code) => fail(new Error(`Xvfb exited (${code}): ${xvfbErr}`)));
  });
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  const wm = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
  // openbox owns the WM selection once it is ready to manage windows.
  await waitFor(async () => {
    try {
      const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env });
      return /window id/.test(stdout);
    } catch {
      return false;
    }
  }, { timeout: 10000, what: 'openbox' });
  const stop = async () => {
    for (const p of [wm, xvfb]) {
      if (p.exitCode === null && p.signalCode === null) {
        const gone = new Promise((ok) => p.once('exit', ok));
        p.kill('SIGTERM');
        await Promise.race([gone, sleep(3000)]);
      }
    }
  };
  return { display, env, stop };
}

// A private session bus (dbus-run-session) for the launches that are given it. Returns
// { address, stop }.
export async function startSessionBus() {
  const session = spawn('dbus-run-session', ['--', 'sh', '-c', 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat'], {
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const address = await new Promise((ok, fail) => {
    let text = '';
    session.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) ok(text.trim());
    });
    session.once('exit', (code) => fail(new Error(`dbus-run-session exited (${code})`)));
  });
  const stop = async () => {
    if (session.exitCode !== null || session.signalCode !== null) return;
    const gone = new Promise((ok) => session.once('exit', ok));
    session.stdin.end(); // cat ends, and dbus-run-session takes the bus down with it
    await Promise.race([gone, sleep(3000)]);
  };
  return { address, stop };
}

// An address where no bus listens: the application then runs as without a session bus.
const NO_SESSION_BUS = 'unix:path=/nonexistent/quarn-test-no-session-bus';

// A fresh, empty folder for XDG_DATA_HOME (or any other scratch use).
export async function freshDir(prefix = 'quarn-desktop-') {
  return mkdtemp(join(tmpdir(), prefix));
}

// Every program started with a launch environment carries a mark of its own in it, which its
// helpers inherit: endLaunched finds them by it even when their parent has already gone.
const LAUNCH_MARK = 'QUARN_TEST_LAUNCH';

// The environment that `launch` gives a program, for programs started some other way; pass it to
// endLaunched before their folders are removed.
export function launchEnv(x, { dataHome, env = {}, unsetDisplay = false, bus = null }) {
  const childEnv = {
    ...(x ? x.env : process.env), XDG_DATA_HOME: dataHome, DBUS_SESSION_BUS_ADDRESS: bus ? bus.address : NO_SESSION_BUS, ...env,
    [LAUNCH_MARK]: randomUUID(),
  };
  if (unsetDisplay) {
    delete childEnv.DISPLAY;
    delete childEnv.WAYLAND_DISPLAY;
  }
  return childEnv;
}

// Kills every process started with the launch environment `env` that still runs, and resolves once
// they have all ended. `root`, the program as processAt saw it at its start, adds its process tree,
// read before the first signal, for helpers that were started with an environment of their own.
export function endLaunched(env, root = null) {
  return endProcesses({ root, entry: `${LAUNCH_MARK}=${env[LAUNCH_MARK]}` });
}

// Starts an executable (build/quarn-fit by default) on the display with its own XDG_DATA_HOME
// (a fresh one unless `dataHome` is given), on the session bus `bus` or none. Returns
//   { child, pid, dataHome, stdout(), stderr(), exited: Promise<{code, signal, stdout, stderr}>,
//     window(name?): Promise<window id>, kill(): Promise }.
// kill() ends the program and every process it started, also when the program has already ended by
// itself, and resolves once none of them runs: await it before removing a folder they wrote.
export async function launch(x, { exe = EXE, args = [], dataHome = null, env = {}, unsetDisplay = false, bus = null } = {}) {
  const home = dataHome || (await freshDir());
  const childEnv = launchEnv(x, { dataHome: home, env, unsetDisplay, bus });
  const child = spawn(exe, args, { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  // Read before the program can end, so that a later process given the same pid is not taken for it.
  const root = child.pid ? processAt(child.pid) : null;
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((ok) => {
    child.once('close', (code, signal) => ok({ code, signal, stdout: out, stderr: err }));
  });
  return {
    child,
    pid: child.pid,
    dataHome: home,
    stdout: () => out,
    stderr: () => err,
    exited,
    window: (name = APP_TITLE, opts = {}) => findWindow(x, { name, pid: child.pid, ...opts }),
    kill: () => endLaunched(childEnv, root),
  };
}

// xdotool's --name takes a regular expression; this one matches exactly `name`.
const titlePattern = (name) => `^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;

// Waits for a visible top-level window with exactly this title, of process `pid` if given.
export async function findWindow(x, { name = APP_TITLE, pid = null, timeout = 30000 } = {}) {
  const args = ['search', '--all', '--onlyvisible', '--name', titlePattern(name)];
  if (pid) args.splice(1, 0, '--pid', String(pid));
  return waitFor(async () => {
    try {
      const { stdout } = await xdotool(x, ...args);
      return stdout.trim().split('\n').filter(Boolean)[0] || null;
    } catch {
      return null; // xdotool exits 1 while nothing matches
    }
  }, { timeout, what: `window "${name}"` });
}

export async function xprop(x, win, ...props) {
  const { stdout } = await run('xprop', ['-id', String(win), ...props], { env: x.env });
  return stdout;
}

export async function windowTitle(x, win) {
  const { stdout } = await xdotool(x, 'getwindowname', win);
  return stdout.replace(/\n$/, '');
}

// The atoms of _NET_WM_STATE without the prefix, e.g. ['MAXIMIZED_VERT', 'MAXIMIZED_HORZ'].
export async function windowState(x, win) {
  const text = await xprop(x, win, '_NET_WM_STATE');
  const m = text.match(/=\s*(.*)$/m);
  if (!m) return [];
  return m[1].split(',').map((s) => s.trim().replace(/^_NET_WM_STATE_/, '')).filter(Boolean);
}

// WM_NORMAL_HINTS as numbers: { minWidth, minHeight, maxWidth, maxHeight } (absent ones undefined).
export async function sizeHints(x, win) {
  const text = await xprop(x, win, 'WM_NORMAL_HINTS');
  const pair = (label) => {
    const m = text.match(new RegExp(`${label}:\\s*(\\d+) by (\\d+)`));
    return m ? [Number(m[1]), Number(m[2])] : [undefined, undefined];
  };
  const [minWidth, minHeight] = pair('minimum size');
  const [maxWidth, maxHeight] = pair('maximum size');
  return { minWidth, minHeight, maxWidth, maxHeight };
}

// Inner size of the client window (without the window manager's frame).
export async function geometry(x, win) {
  const { stdout } = await run('xwininfo', ['-id', String(win)], { env: x.env });
  const num = (label) => Number(stdout.match(new RegExp(`${label}:\\s*(-?\\d+)`))[1]);
  return { width: num('Width'), height: num('Height'), x: num('Absolute upper-left X'), y: num('Absolute upper-left Y') };
}

// _NET_WM_ICON as a list of { width, height } (the pixel data is not decoded).
export async function windowIcons(x, win) {
  const text = await xprop(x, win, '-notype', '_NET_WM_ICON');
  return [...text.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => ({ width: Number(m[1]), height: Number(m[2]) }));
}

// Every visible top-level window of a process (its X window ids).
export async function windowsOf(x, pid) {
  try {
    const { stdout } = await xdotool(x, 'search', '--all', '--onlyvisible', '--pid', pid, '--name', '.*');
    return stdout.trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// Every visible top-level window with exactly this title, of any process.
export async function windowsNamed(x, name = APP_TITLE) {
  try {
    const { stdout } = await xdotool(x, 'search', '--all', '--onlyvisible', '--name', titlePattern(name));
    return stdout.trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// The window that has the focus, as the window manager reports it, or null.
export async function activeWindow(x) {
  try {
    const { stdout } = await xdotool(x, 'getactivewindow');
    return stdout.trim() || null;
  } catch {
    return null;
  }
}

// Input as a user gives it: focus the window, then keys (xdotool names, e.g. 'ctrl+shift+i'),
// text, or a click at a point inside the window.
export async function focusWindow(x, win) {
  await xdotool(x, 'windowactivate', '--sync', win);
}

export async function pressKeys(x, win, ...keys) {
  await focusWindow(x, win);
  await xdotool(x, 'key', '--clearmodifiers', ...keys);
}

export async function typeText(x, win, text) {
  await focusWindow(x, win);
  await xdotool(x, 'type', '--delay', '20', text);
}

export async function clickAt(x, win, px, py, button = 1) {
  await xdotool(x, 'mousemove', '--window', win, px, py, 'click', button);
}

async function xctl(x, action, win) {
  await run(XCTL, [action, String(win)], { env: x.env });
}

// Asks the window manager to restore (un-maximize) or maximize the window, like its title bar
// button, and waits until the state has changed.
export async function unmaximize(x, win) {
  await xctl(x, 'unmaximize', win);
  await waitFor(async () => !(await windowState(x, win)).includes('MAXIMIZED_VERT'), { timeout: 5000, what: 'restore' });
}

export async function maximize(x, win) {
  await xctl(x, 'maximize', win);
  await waitFor(async () => (await windowState(x, win)).includes('MAXIMIZED_VERT'), { timeout: 5000, what: 'maximize' });
}

// Closes the window the way its close button does (through the window manager).
export async function closeWindow(x, win) {
  await xctl(x, 'close', win);
}

// Closes the window and checks that the process then ends with status 0; with `quiet` also that it
// wrote nothing on stderr, with `noSignal` also that no signal ended it. Returns how it ended.
export async function closeAndExpectExit(x, win, app, { quiet = false, noSignal = false } = {}) {
  await closeWindow(x, win);
  const end = await app.exited;
  if (noSignal) assert.equal(end.signal, null);
  assert.equal(end.code, 0);
  if (quiet) assert.equal(end.stderr, '');
  return end;
}

// Saves a PNG of one window (or of the whole screen with win = 'root') under e2e/artifacts/.
export async function screenshot(x, win, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  const file = join(ARTIFACTS, `${name}.png`);
  await run('import', ['-window', String(win), file], { env: x.env });
  return file;
}

// Number of distinct colours in an image, and its most frequent colour as "#rrggbb".
export async function colourStats(file) {
  const { stdout: count } = await run('convert', [file, '-format', '%k', 'info:']);
  const { stdout: hist } = await run('convert', [file, '-format', '%c', 'histogram:info:-'], { maxBuffer: 64 << 20 });
  let top = { n: -1, colour: null };
  for (const line of hist.split('\n')) {
    const m = line.match(/^\s*(\d+):.*?(#[0-9A-Fa-f]{6})/);
    if (m && Number(m[1]) > top.n) top = { n: Number(m[1]), colour: m[2].toUpperCase() };
  }
  return { distinct: Number(count.trim()), dominant: top.colour };
}

// A desktop entry that appends every address it is given to `log`, one line each, made the default
// handler of http and https addresses for this data and configuration folder only (launch the
// application with XDG_CONFIG_HOME=configHome). With `env` names, each line also gets " NAME=value"
// for these variables as the started program saw them.
export async function registerRecorder(dataHome, configHome, log, { env = [] } = {}) {
  const apps = join(dataHome, 'applications');
  await mkdir(apps, { recursive: true });
  const recorder = join(dataHome, 'record-url');
  const fields = env.map((name) => ` ${name}=\${${name}-}`).join('');
  await writeFile(recorder, `#!/bin/sh\nprintf '%s\\n' "$1${fields}" >> '${log}'\n`);
  await chmod(recorder, 0o755);
  await writeFile(join(apps, 'quarn-test-recorder.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Address recorder', `Exec=${recorder} %u`, 'NoDisplay=true',
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;', '',
  ].join('\n'));
  const defaults = [
    '[Default Applications]', 'x-scheme-handler/http=quarn-test-recorder.desktop',
    'x-scheme-handler/https=quarn-test-recorder.desktop', '',
  ].join('\n');
  await writeFile(join(apps, 'mimeapps.list'), defaults);
  await mkdir(configHome, { recursive: true });
  await writeFile(join(configHome, 'mimeapps.list'), defaults);
}

export async function removeDir(dir) {
  await rm(dir, { recursive: true, force: true });
}
