// The real executable: a click on the header logo hands the maker's web site to the desktop's
// default browser exactly once, and the window stays on the application. The default browser is a
// recorder registered for https in the fresh data folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  closeAndExpectExit, colourStats, freshDir, launch, registerRecorder, removeDir, screenshot, sleep,
  startDisplay, waitFor, xdotool,
} from '../lib/desktop.mjs';
import { SITE } from '../lib/init-script.mjs';

const run = promisify(execFile);

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

// Pixels that differ between two screenshots outside the logo, whose faces are drawn a little
// differently once they have turned.
async function differingPixels(a, b) {
  const masked = [];
  for (const file of [a, b]) {
    const out = file.replace(/\.png$/, '-masked.png');
    await run('convert', [file, '-fill', 'black', '-draw', 'rectangle 0,0 120,52', out]);
    masked.push(out);
  }
  try {
    const { stderr } = await run('compare', ['-metric', 'AE', '-fuzz', '3%', ...masked, 'null:']);
    return Number.parseFloat(stderr);
  } catch (e) {
    return Number.parseFloat(e.stderr);
  }
}

// Whether any pixel of the region is close to the red of the page's mock window close dot.
async function showsRedDot(file, region) {
  const { stdout } = await run('convert', [file, '-crop', region, '+repage', '-format', '%c', 'histogram:info:-']);
  return [...stdout.matchAll(/#([0-9A-Fa-f]{6})/g)].some(([, hex]) => {
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
    return Math.abs(r - 0xff) + Math.abs(g - 0x5f) + Math.abs(b - 0x57) < 40;
  });
}

test('a click on the header logo opens the maker\'s web site once and the window stays', async () => {
  const dataHome = await freshDir();
  const configHome = await freshDir('quarn-config-');
  const log = join(configHome, 'opened.txt');
  await registerRecorder(dataHome, configHome, log);
  const app = await launch(x, { dataHome, env: { XDG_CONFIG_HOME: configHome } });
  try {
    const win = await app.window();
    await waitFor(async () => (await colourStats(await screenshot(x, win, 'logo-link-start'))).distinct > 50,
      { timeout: 30000, what: 'the page' });
    // The logo is built once the document is parsed, or by one of the later tries.
    await sleep(3000);
    await xdotool(x, 'mousemove', '--window', win, 700, 600);
    await sleep(500);
    const before = await screenshot(x, win, 'logo-link-before');
    // The initialisation script has run in the real window: the mock window dots are gone.
    assert.equal(await showsRedDot(before, '4000x200+0+0'), false);

    // The header bar is 52 px high; with the window dots gone the logo is its first item, 16 px in.
    await xdotool(x, 'mousemove', '--window', win, 40, 26);
    await sleep(300);
    await xdotool(x, 'click', 1);
    await waitFor(() => existsSync(log), { timeout: 10000, what: 'the default browser' });
    await sleep(2000);
    assert.deepEqual((await readFile(log, 'utf8')).split('\n').filter(Boolean), [SITE]);

    await xdotool(x, 'mousemove', '--window', win, 700, 600);
    await sleep(2000);
    const afterClick = await screenshot(x, win, 'logo-link-after');
    // Another document would change most of the window; redrawn icons differ in a few pixels at most.
    const changed = await differingPixels(before, afterClick);
    assert.ok(changed < 2000, `the window still shows the application (${changed} pixels differ)`);
    const { stdout } = await xdotool(x, 'search', '--all', '--onlyvisible', '--pid', app.pid, '--name', '.');
    assert.equal(stdout.trim().split('\n').filter(Boolean).length, 1, 'no further window');

    await closeAndExpectExit(x, win, app);
  } finally {
    await app.kill();
    await removeDir(dataHome);
    await removeDir(configHome);
  }
});
