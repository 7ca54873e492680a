// A download started by a page (a link with a download attribute on a blob address, as the backup
// uses) is written only where the user confirms it in the save dialog; cancelling writes nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  BUILD_DIR, clickAt, closeAndExpectExit, findWindow, freshDir, launch, pressKeys, removeDir, sleep,
  startDisplay, waitFor,
} from '../lib/desktop.mjs';

const PROBE = join(BUILD_DIR, 'wv-bridge-probe');
const DIALOG = 'Datei speichern';

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

const gone = async (name) => !(await findWindow(x, { name, timeout: 300 }).catch(() => null));

// Runs the probe in a home of its own whose download folder is named in user-dirs.dirs, as desktop
// sessions do; clicks the page's save button and answers the dialog with `key`.
async function download(key) {
  const home = await freshDir('quarn-home-');
  const downloads = join(home, 'Downloads');
  await mkdir(downloads);
  await mkdir(join(home, '.config'));
  await writeFile(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  const app = await launch(x, {
    exe: PROBE, args: ['--download'],
    // The file chooser keeps its settings in memory here: the test display has no session bus.
    env: { HOME: home, XDG_CONFIG_HOME: join(home, '.config'), GSETTINGS_BACKEND: 'memory' },
  });
  try {
    const win = await app.window('Bridge Probe');
    await sleep(1500); // the page has painted its one button
    const dialog = await waitFor(async () => {
      await clickAt(x, win, 200, 200);
      return findWindow(x, { name: DIALOG, timeout: 2000 }).catch(() => null);
    }, { timeout: 30000, what: 'the save dialog' });
    await sleep(500);
    await pressKeys(x, dialog, key);
    await waitFor(() => gone(DIALOG), { timeout: 10000, what: 'the save dialog to close' });
    if (key === 'Return') {
      await waitFor(async () => {
        try {
          return (await readFile(join(downloads, 'probe backup.json'), 'utf8')).length > 0;
        } catch {
          return false;
        }
      }, { timeout: 10000, what: 'the saved file' });
    } else {
      await sleep(1000);
    }
    await closeAndExpectExit(x, win, app, { quiet: true });
    const files = (await readdir(downloads)).filter((f) => !f.startsWith('.'));
    const text = files.length ? await readFile(join(downloads, files[0]), 'utf8') : null;
    return { files, text };
  } finally {
    await app.kill();
    await removeDir(home);
  }
}

test('the save dialog offers the suggested name in the download folder and writes on confirmation', async () => {
  const r = await download('Return');
  assert.deepEqual(r.files, ['probe backup.json']);
  assert.equal(r.text, '{"saved": "ä"}');
});

test('cancelling the save dialog writes nothing', async () => {
  const r = await download('Escape');
  assert.deepEqual(r.files, []);
});
