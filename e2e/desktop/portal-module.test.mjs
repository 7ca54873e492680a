// The HTTPS client of the portal command (libcurl, OpenSSL and what they bring) is not loaded when
// the application starts, only when the page first sends a portal request: from the build folder,
// from an installed copy, and with a clear refusal when the module is missing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, copyFile, mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { BUILD_DIR, EXE, freshDir, removeDir, startDisplay } from '../lib/desktop.mjs';
import { launchProbed } from '../lib/page-probe.mjs';

const run = promisify(execFile);
const HTTPS_LIBRARIES = /\/(libcurl|libssl|libcrypto|libgnutls)\.so/;

// A request of the page under /api/ goes to the portal command; a method that is not a token is
// refused by the client before anything is sent, so the test needs no network.
const PORTAL_REQUEST = `return fetch('/api/quarn-test', { method: 'NOT A TOKEN' }).then(
  () => 'answered', (e) => String(e && e.message !== undefined ? e.message : e));`;

async function httpsLibrariesLoaded(pid) {
  return HTTPS_LIBRARIES.test(await readFile(`/proc/${pid}/maps`, 'utf8'));
}

let x;
let root;
before(async () => {
  x = await startDisplay();
  root = await freshDir('quarn-portal-module-');
});
after(async () => {
  await x?.stop();
  if (root) await removeDir(root);
});

async function withApp(exe, body) {
  const app = await launchProbed(x, { exe });
  try {
    await app.probe.loaded();
    return await body(app);
  } finally {
    app.probe.close();
    await app.kill();
    await removeDir(app.dataHome);
  }
}

test('the client is loaded at the first portal request, not at start-up', async () => {
  await withApp(EXE, async (app) => {
    assert.equal(await httpsLibrariesLoaded(app.pid), false, 'no HTTPS library in the started application');
    assert.equal(await app.probe.run(PORTAL_REQUEST), 'invalid HTTP method: not a token');
    assert.equal(await httpsLibrariesLoaded(app.pid), true);
    // Loaded once; the second request uses it as well.
    assert.equal(await app.probe.run(PORTAL_REQUEST), 'invalid HTTP method: not a token');
  });
});

test('an installed copy finds its module; a lone copy of the executable refuses portal requests', async () => {
  const prefix = join(root, 'prefix');
  await run('cmake', ['--install', BUILD_DIR, '--prefix', prefix]);
  const lone = join(root, 'lone');
  await mkdir(lone);
  await copyFile(EXE, join(lone, 'quarn-fit'));
  await chmod(join(lone, 'quarn-fit'), 0o755);

  const cases = [
    [join(prefix, 'bin', 'quarn-fit'), (got) => assert.equal(got, 'invalid HTTP method: not a token')],
    [join(lone, 'quarn-fit'), (got) => assert.match(got,
      /^HTTPS client unavailable: neither \/.*\/lone\/quarn-fit-portal\.so nor \/.*\/lone\/\.\.\/.*quarn-fit-portal\.so exists$/)],
  ];
  for (const [exe, expect] of cases) {
    await withApp(exe, async (app) => {
      expect(await app.probe.run(PORTAL_REQUEST));
      // The page itself is unaffected.
      assert.equal(await app.probe.run(`return document.querySelectorAll('#side [data-go]').length`), 5);
    });
  }
});
