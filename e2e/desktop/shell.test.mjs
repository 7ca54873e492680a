// The real executable on a private X server: window, page, data folder, exit paths.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { existsSync } from 'node:fs';
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import {
  APP_IDENTIFIER, closeAndExpectExit, colourStats, geometry, launch, removeDir, screenshot, sizeHints, startDisplay,
  unmaximize, waitFor, windowIcons, windowState, windowTitle,
} from '../lib/desktop.mjs';
import { isRunning, processTree } from '../lib/proc.mjs';

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

test('main window: title, maximized, minimum size, restored size, page shown, clean exit', async (t) => {
  const app = await launch(x);
  try {
    const win = await app.window();

    await t.test('titled with the product name', async () => {
      assert.equal(await windowTitle(x, win), 'Quarn Fit');
    });

    await t.test('opens maximized', async () => {
      const state = await waitFor(async () => {
        const s = await windowState(x, win);
        return s.includes('MAXIMIZED_VERT') ? s : null;
      }, { timeout: 5000, what: 'maximized state' });
      assert.ok(state.includes('MAXIMIZED_HORZ'), `state: ${state}`);
    });

    await t.test('size hints carry the 960 × 600 minimum', async () => {
      const hints = await sizeHints(x, win);
      assert.equal(hints.minWidth, 960);
      assert.equal(hints.minHeight, 600);
    });

    await t.test('carries the application icon as the default window icon', async () => {
      const icons = await windowIcons(x, win);
      assert.ok(icons.some((i) => i.width === 32 && i.height === 32), JSON.stringify(icons));
    });

    await t.test('shows the page, not only the background colour', async () => {
      // The web view paints #1C1C1E first; the page's text and shapes add many more colours.
      let stats;
      let shot;
      await waitFor(async () => {
        shot = await screenshot(x, win, 'shell-main-window');
        stats = await colourStats(shot);
        return stats.distinct > 16;
      }, { timeout: 20000, interval: 500, what: 'the page to paint' });
      assert.ok(stats.distinct > 16, `only ${stats.distinct} colours in ${shot}`);
    });

    await t.test('restored it measures 1440 × 900', async () => {
      await unmaximize(x, win);
      const size = await waitFor(async () => {
        const g = await geometry(x, win);
        return g.width === 1440 && g.height === 900 ? g : null;
      }, { timeout: 5000, what: '1440 × 900' }).catch(async () => geometry(x, win));
      assert.deepEqual([size.width, size.height], [1440, 900]);
    });

    await t.test('closing the window ends the process with status 0 and nothing on stderr', async () => {
      await closeAndExpectExit(x, win, app, { quiet: true, noSignal: true });
    });
  } finally {
    await app.kill();
    await removeDir(app.dataHome);
  }
});

test('the web view keeps its data in $XDG_DATA_HOME/de.hollbrand.quarnfit', async () => {
  const app = await launch(x);
  try {
    const win = await app.window();
    const folder = join(app.dataHome, APP_IDENTIFIER);
    await waitFor(() => existsSync(join(folder, 'storage')), { timeout: 20000, what: 'the storage folder' });
    await closeAndExpectExit(x, win, app);
    // Nothing of the web view lands beside the application's folder.
    assert.deepEqual(await readdir(app.dataHome), [APP_IDENTIFIER]);
  } finally {
    await app.kill();
    await removeDir(app.dataHome);
  }
});

test('without a display it reports the failed start on stderr and exits non-zero', async () => {
  const app = await launch(null, { unsetDisplay: true });
  try {
    const end = await app.exited;
    assert.notEqual(end.code, 0);
    assert.ok(end.stderr.startsWith('Quarn App konnte nicht gestartet werden: '), JSON.stringify(end.stderr));
    assert.equal(end.stdout, '');
  } finally {
    await app.kill();
    await removeDir(app.dataHome);
  }
});

test('kill() resolves only once the program and every process it started have ended', async (t) => {
  // WebKit's web and network processes outlive their program a moment, writing in the data folder;
  // a program that died by itself has left them to another parent.
  const cases = [
    ['the program running', async () => {}],
    ['the program already dead', async (app) => {
      const dead = once(app.child, 'exit');
      process.kill(app.pid, 'SIGKILL');
      await dead;
    }],
  ];
  for (const [name, before] of cases) {
    await t.test(name, async () => {
      const app = await launch(x);
      try {
        await app.window();
        const tree = await waitFor(() => {
          const procs = processTree(app.pid);
          return ['WebKitWebProces', 'WebKitNetworkPr'].every((c) => procs.some((p) => p.comm === c)) && procs;
        }, { what: 'the web view\'s processes' });
        await before(app);
        await app.kill();
        const left = tree.filter((p) => isRunning({ pid: p.pid, start: p.fields[19] }));
        assert.deepEqual(left.map((p) => p.comm), []);
        assert.equal((await app.exited).signal, 'SIGKILL');
      } finally {
        await app.kill();
        await removeDir(app.dataHome);
      }
    });
  }
});
