// The command bridge of the web-view runtime in a real window: a small application of the runtime
// (build/wv-bridge-probe) runs its own page, which calls the bridge and reports what it saw.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  BUILD_DIR, closeAndExpectExit, colourStats, freshDir, launch, removeDir, screenshot, sleep, startDisplay, waitFor,
} from '../lib/desktop.mjs';

const PROBE = join(BUILD_DIR, 'wv-bridge-probe');

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

function results(app) {
  return app.stdout().split('\n').filter((l) => l.startsWith('RESULT ')).map((l) => JSON.parse(l.slice(7)));
}

// Runs the probe until its page has reported everything, closes it, returns the reports.
async function runProbe(dataHome) {
  const app = await launch(x, { exe: PROBE, dataHome });
  try {
    const win = await app.window('Bridge Probe');
    await waitFor(() => results(app).some((r) => 'stayed' in r), { timeout: 30000, what: 'the probe page' });
    await closeAndExpectExit(x, win, app, { quiet: true });
    const [calls, navigation, stayed] = results(app);
    return { calls, navigation, stayed };
  } finally {
    await app.kill();
  }
}

test('bridge, initialisation script, navigation hook and local storage', async (t) => {
  const dataHome = await freshDir();
  try {
    const first = await runProbe(dataHome);
    const r = first.calls;

    await t.test('invoke resolves with the JSON value and rejects with plain texts', () => {
      const cases = [
        ['echo', r.echo, { ok: { x: 1, s: 'ä€' } }],
        ['no arguments', r.noArgs, { ok: {} }],
        ['answered from a worker thread', r.slow, { ok: 'from a worker' }],
        ['handler error', r.fail, { err: 'boom: ärger', type: 'string' }],
        ['unknown application command', r.unknown, { err: 'Command nope not found', type: 'string' }],
        ['unknown plugin', r.noPlugin, { err: 'plugin nothing not found', type: 'string' }],
        ['unknown plugin command', r.pluginUnknownCommand, { err: 'Command nope not found', type: 'string' }],
        ['refused by the access check', r.refused, { err: 'Command forbidden not allowed by ACL', type: 'string' }],
        ['bad plugin arguments', r.openerBadArgs,
          { err: 'invalid args `url` for command `open_url`: expected a text', type: 'string' }],
      ];
      for (const [name, actual, expected] of cases) assert.deepEqual(actual, expected, name);
    });

    await t.test('the call carries the local origin and the window label', () => {
      assert.deepEqual(r.origin, { ok: { local: true, url: 'quarn://localhost/index.html', label: 'main' } });
    });

    await t.test('calls without the key and calls from a frame are refused', () => {
      assert.equal(r.noKey.type, 'object');
      assert.match(r.noKey.err, /invalid invoke key/);
      assert.match(r.frameNoKey.err, /invalid invoke key/);
      assert.equal(r.frameHasApi, 'own:false');
    });

    await t.test('the key is not exposed by the page API', () => {
      assert.deepEqual(r.apiKeys, ['invoke']);
      assert.doesNotMatch(r.apiSource, /[0-9a-f]{32}/);
    });

    await t.test('the initialisation script runs once, after the bridge, in the top frame only', () => {
      assert.equal(r.initRan, 1);
      assert.equal(r.initSawBridge, true);
      assert.equal(r.frameInitRan, 'absent');
    });

    await t.test('the navigation hook sees the parsed address and can cancel', () => {
      assert.equal(r.navigations[0], 'quarn://localhost/index.html', 'the first load passes the hook');
      assert.deepEqual(first.navigation, { navigation: 'https://blocked.example/path?q=1#frag', scheme: 'https' });
      assert.deepEqual(first.stayed, { stayed: 'quarn://localhost/index.html' });
    });

    await t.test('local storage survives a restart in the data folder', async () => {
      assert.equal(r.storedBefore, null);
      const second = await runProbe(dataHome);
      assert.equal(second.calls.storedBefore, 'persisted');
    });
  } finally {
    await removeDir(dataHome);
  }
});

test('before the page paints, window and web view show the background colour', async () => {
  // The start page of --slow takes 30 s to arrive, so whatever shows meanwhile is the runtime's own.
  const app = await launch(x, { exe: PROBE, args: ['--slow'] });
  try {
    const win = await app.window('Bridge Probe');
    await sleep(1500);
    const stats = await colourStats(await screenshot(x, win, 'probe-before-paint'));
    assert.equal(stats.dominant, '#1C1C1E');
    assert.ok(stats.distinct <= 2, `${stats.distinct} colours`);
    // A window closed while a request is still being answered ends the process all the same.
    await closeAndExpectExit(x, win, app, { quiet: true });
  } finally {
    await app.kill();
    await removeDir(app.dataHome);
  }
});
