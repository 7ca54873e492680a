// The application's access table and command handler in the real runtime: a small probe
// application (build/wv-acl-probe) wired like the executable calls commands from its own page and
// from a page of another origin, and reports the answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { mkdir, symlink } from 'node:fs/promises';
import { BUILD_DIR, closeAndExpectExit, freshDir, launch, removeDir, startDisplay, waitFor } from '../lib/desktop.mjs';

const PROBE = join(BUILD_DIR, 'wv-acl-probe');

// The remote page reports by navigating to report.example, which the probe's navigation hook catches.
// It has no invoke function; the probe hands it the run's key in the fragment, and it sends its calls
// straight to the message handler, once even claiming to be the application's page.
const REMOTE_PAGE = `<!doctype html><meta charset="utf-8"><title>remote</title><script>
(async () => {
  const key = location.hash.slice(1);
  const send = (c, a, u) => window.webkit.messageHandlers.quarnInvoke.postMessage(JSON.stringify({ k: key, c, a, u }))
    .then((answer) => JSON.parse(answer), (e) => ({ failed: String(e && e.message) }));
  const r = { hasApi: '__QUARN__' in window, hasKey: /^[0-9a-f]{64}$/.test(key) };
  r.fetch = await send('fz_fetch', { url: 'https://x/', method: 'GET' }, 'quarn://localhost/index.html');
  r.title = await send('plugin:window|title', {}, location.href);
  location.href = 'https://report.example/?' + encodeURIComponent(JSON.stringify(r));
})();
</script>`;

let x;
let server;
let remoteUrl;
before(async () => {
  x = await startDisplay();
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(REMOTE_PAGE);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  remoteUrl = `http://127.0.0.1:${server.address().port}/remote.html`;
});
after(async () => {
  await x?.stop();
  server?.close();
});

function results(app) {
  return app.stdout().split('\n').filter((l) => l.startsWith('RESULT ')).map((l) => JSON.parse(l.slice(7)));
}

test('access table, plugins and the portal command through the bridge', async (t) => {
  const dataHome = await freshDir();
  // Data folders with the settings schemas but without any desktop handler, so an admitted address
  // is not really opened.
  const empty = await freshDir();
  await mkdir(join(empty, 'glib-2.0'), { recursive: true });
  await symlink('/usr/share/glib-2.0/schemas', join(empty, 'glib-2.0', 'schemas'));
  const app = await launch(x, {
    exe: PROBE, args: [remoteUrl], dataHome,
    env: { XDG_DATA_DIRS: empty, XDG_CONFIG_DIRS: empty, XDG_CONFIG_HOME: empty, BROWSER: '/bin/false' },
  });
  let r;
  let remote;
  try {
    const win = await app.window('ACL Probe');
    await waitFor(() => results(app).some((e) => 'remoteReport' in e), { timeout: 30000, what: 'both probe pages' })
      .catch((e) => { throw new Error(`${e.message}\nstdout: ${app.stdout()}\nstderr: ${app.stderr()}`); });
    const all = results(app);
    r = all[0];
    remote = JSON.parse(decodeURIComponent(all.find((e) => 'remoteReport' in e).remoteReport));
    await closeAndExpectExit(x, win, app);
  } finally {
    await app.kill();
    await removeDir(dataHome);
    await removeDir(empty);
  }

  const refused = (name) => ({ err: `Command ${name} not allowed by ACL`, type: 'string' });
  const rejected = (text) => ({ err: text, type: 'string' });

  await t.test('granted read-only window queries answer from the window', () => {
    assert.deepEqual(r.title, { ok: 'ACL Probe' });
    assert.equal(typeof r.innerSize.ok.width, 'number');
    assert.ok(r.innerSize.ok.width > 0 && r.innerSize.ok.height > 0, JSON.stringify(r.innerSize));
    assert.deepEqual(r.maximized, { ok: false });
    assert.deepEqual(r.scale, { ok: 1 });
    assert.deepEqual(r.windows, { ok: ['main'] });
    assert.deepEqual(r.otherWindow, rejected('window not found'));
    assert.deepEqual(r.notCarriedOut, rejected('Command activity_name not found'));
  });

  await t.test('commands outside the table are refused before anything runs', () => {
    const cases = [
      ['close', 'plugin:window|close'],
      ['setTitle', 'plugin:window|set_title'],
      ['createWebview', 'plugin:webview|create_webview_window'],
      ['openPath', 'plugin:opener|open_path'],
      ['noPlugin', 'plugin:nothing|x'],
      ['noBar', 'plugin:window'],
      ['wrongCase', 'plugin:window|Title'],
    ];
    for (const [key, name] of cases) assert.deepEqual(r[key], refused(name), key);
  });

  await t.test('admitted calls of missing plugins and commands', () => {
    assert.deepEqual(r.tray, rejected('plugin tray not found'));
    assert.deepEqual(r.event, rejected('Command listen not found'));
    assert.deepEqual(r.unknown, rejected('Command nope not found'));
    assert.deepEqual(r.fetchWrongCase, rejected('Command FZ_FETCH not found'));
  });

  await t.test('the app plugin answers from the context', () => {
    assert.deepEqual([r.appName, r.appVersion, r.appIdentifier], [{ ok: 'ACL Probe' }, { ok: '0.0.2' }, { ok: 'wv.acl.probe' }]);
  });

  await t.test('open_url keeps to the URL scope', () => {
    for (const [key, url] of [['openFtp', 'ftp://example.org/file'], ['openFile', 'file:///etc/hostname'],
      ['openUpper', 'HTTPS://example.org/']]) {
      assert.deepEqual(r[key], rejected(`Not allowed to open url ${url}`), key);
    }
    for (const key of ['openHttps', 'openMailto']) {
      assert.ok(!String(r[key].err || '').startsWith('Not allowed'), `${key}: ${JSON.stringify(r[key])}`);
    }
    assert.deepEqual(r.revealMissing, rejected('path does not exist: /no/such/item'));
  });

  await t.test('fz_fetch runs from the own origin and is refused from another', () => {
    assert.deepEqual(r.fetchNoArgs,
      rejected('invalid args `url` for command `fz_fetch`: command fz_fetch missing required key url'));
    assert.deepEqual(r.fetchOutside, rejected('nicht erlaubt'));
    assert.deepEqual(remote, {
      hasApi: false,
      hasKey: true,
      fetch: { err: 'Command fz_fetch not allowed by ACL' },
      title: { err: 'Command plugin:window|title not allowed by ACL' },
    });
  });
});
