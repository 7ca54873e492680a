// The install step puts the application where a Linux desktop finds it: the executable, a desktop
// entry that the standard validator accepts, and every icon the entry names. Started from that entry,
// the window carries the entry's startup class, so the desktop groups it under the launcher.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { constants } from 'node:fs';
import { access, readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  APP_IDENTIFIER, APP_TITLE, BUILD_DIR, closeWindow, endLaunched, findWindow, freshDir, launchEnv, removeDir, startDisplay,
  waitFor, xprop,
} from '../lib/desktop.mjs';
import { isRunning, processAt } from '../lib/proc.mjs';

const run = promisify(execFile);

let x;
let root;
let prefix;
let entryFile;
before(async () => {
  x = await startDisplay();
  root = await freshDir('quarn-install-');
  // A space in the prefix, as in many home folders, must survive the entry's Exec line.
  prefix = join(root, 'Eigene Programme');
  await run('cmake', ['--install', BUILD_DIR, '--prefix', prefix]);
  entryFile = join(prefix, 'share', 'applications', `${APP_IDENTIFIER}.desktop`);
});
after(async () => {
  await x?.stop();
  if (root) await removeDir(root);
});

// The keys of the [Desktop Entry] group, values as written (string escapes left in place).
async function desktopEntry(file) {
  const keys = {};
  let group = null;
  for (const line of (await readFile(file, 'utf8')).split('\n')) {
    const g = line.match(/^\[(.*)\]$/);
    if (g) group = g[1];
    const kv = line.match(/^([A-Za-z0-9-]+)=(.*)$/);
    if (group === 'Desktop Entry' && kv) keys[kv[1]] = kv[2];
  }
  return keys;
}

// Width and height from a PNG's header.
async function pngSize(file) {
  const bytes = await readFile(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the desktop entry passes the validator and names the installed executable', async () => {
  const { stdout, stderr } = await run('desktop-file-validate', [entryFile]);
  assert.equal(stdout + stderr, '', 'the validator has nothing to say, not even a hint');

  const entry = await desktopEntry(entryFile);
  assert.equal(entry.Type, 'Application');
  assert.equal(entry.Name, APP_TITLE);
  assert.match(entry.Comment, /Ernährung/);
  assert.deepEqual(entry.Categories.split(';').filter(Boolean), ['Education', 'Sports']);
  assert.equal(entry.Icon, APP_IDENTIFIER);
  assert.equal(entry.StartupWMClass, APP_IDENTIFIER);
  const exe = join(prefix, 'bin', 'quarn-fit');
  assert.equal(entry.Exec, `"${exe}"`);
  await access(exe, constants.X_OK);
});

test('every icon the entry names is installed, in the usual sizes and as a drawing', async () => {
  const { Icon } = await desktopEntry(entryFile);
  const theme = join(prefix, 'share', 'icons', 'hicolor');
  const found = [];
  for (const dir of (await readdir(theme)).sort()) {
    const apps = join(theme, dir, 'apps');
    for (const file of await readdir(apps)) {
      assert.ok(file.startsWith(`${Icon}.`), `${dir}/apps/${file} is not the application's icon`);
      found.push(`${dir}/${file.slice(Icon.length + 1)}`);
      if (file.endsWith('.png')) {
        const size = Number(dir.split('x')[0]);
        assert.deepEqual(await pngSize(join(apps, file)), [size, size], `${dir}/apps/${file}`);
      } else {
        assert.match(await readFile(join(apps, file), 'utf8'), /^<svg [^>]*viewBox="0 0 512 512"/);
      }
    }
  }
  const sizes = [16, 24, 32, 48, 64, 128, 256, 512].map((s) => `${s}x${s}/png`);
  assert.deepEqual(found.sort(), [...sizes, 'scalable/svg'].sort());
});

test('started from its desktop entry, the window\'s class is the entry\'s startup class', async () => {
  const { StartupWMClass } = await desktopEntry(entryFile);
  // gio starts the program the way a launcher does, from the entry's Exec line, and returns.
  const dataHome = await freshDir();
  const env = launchEnv(x, { dataHome });
  try {
    await run('gio', ['launch', entryFile], { env, timeout: 10000 });
    const win = await findWindow(x);
    const program = processAt(Number((await xprop(x, win, '_NET_WM_PID')).match(/= (\d+)/)[1]));
    const [, instance, windowClass] = (await xprop(x, win, 'WM_CLASS')).match(/= "(.*)", "(.*)"/);
    assert.equal(windowClass, StartupWMClass);
    assert.equal(instance, StartupWMClass);
    await closeWindow(x, win);
    // Its parent is gone, and a PID 1 that reaps nobody would keep it a zombie for ever.
    await waitFor(() => !isRunning(program), { timeout: 10000, what: 'the program to end' });
  } finally {
    // Started by gio, the program is no child of this test: it is found by its environment.
    await endLaunched(env);
    await removeDir(dataHome);
  }
});
