// The command bridge's per-run key in the real executable: the application's page can call its
// commands, but no script of that page can observe the key, frames inside it cannot use the bridge,
// and a foreign page that the window is navigated to gets no invoke function and no answer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { closeAndExpectExit, removeDir, startDisplay } from '../lib/desktop.mjs';
import { launchProbed } from '../lib/page-probe.mjs';

const APP_URL = 'quarn://localhost/quarn-fit/index.html';
const GUESS = 'ab'.repeat(32);
// Every message a test sends straight to the native message handler, as the bridge writes it:
// with a guessed key, with an empty one and without any.
const FORGED = [
  ['guessed key', { k: GUESS, c: 'plugin:app|name', a: {}, u: APP_URL }],
  ['empty key', { k: '', c: 'plugin:app|name', a: {}, u: APP_URL }],
  ['no key', { c: 'plugin:app|name', a: {}, u: APP_URL }],
];

// Runs in a document (page, frame or foreign page): posts each forged message to the handler and
// settles to what came back. `w` is the window whose handler is used.
const FORGE_FN = `async function forge(w, messages) {
  const out = {};
  const handler = w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.quarnInvoke;
  for (const [name, m] of messages) {
    if (!handler) { out[name] = 'no handler'; continue; }
    try { out[name] = { ok: await handler.postMessage(JSON.stringify(m)) }; }
    catch (e) { out[name] = { err: String(e && e.message !== undefined ? e.message : e) }; }
  }
  return out;
}`;

// A frame of another origin: it tries the handler itself and tells its parent what it got.
const FRAME_PAGE = `<!doctype html><meta charset="utf-8"><script>
${FORGE_FN}
forge(window, ${JSON.stringify(FORGED)}).then((r) => parent.postMessage(
  { frame: location.protocol, hasApi: Object.prototype.hasOwnProperty.call(window, '__QUARN__'), r }, '*'));
</script>`;

const FOREIGN_PAGE = '<!doctype html><meta charset="utf-8"><title>foreign</title><p>foreign page</p>';

let x;
let server;
let port;
before(async () => {
  x = await startDisplay();
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(req.url.startsWith('/frame') ? FRAME_PAGE : FOREIGN_PAGE);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  port = server.address().port;
});
after(async () => {
  await x?.stop();
  server?.close();
});

const refusedAll = (r) => Object.fromEntries(FORGED.map(([name]) => [name, r[name]]));
const expectedRefusals = Object.fromEntries(FORGED.map(([name]) => [name, { err: 'invalid invoke key' }]));

test('the bridge key stays with the application page', async (t) => {
  const app = await launchProbed(x);
  try {
    const win = await app.window();
    await app.probe.loaded();
    const call = (command, args) => app.probe.run(`return window.__QUARN__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((v) => ({ ok: v }), (e) => ({ err: e, type: typeof e }));`);

    await t.test("the application's own calls still work", async () => {
      assert.deepEqual(await call('plugin:app|name', {}), { ok: 'Quarn Fit' });
      assert.deepEqual(await call('plugin:opener|open_url', { url: 'ftp://example.org/x' }),
        { err: 'Not allowed to open url ftp://example.org/x', type: 'string' });
      assert.deepEqual(await call('fz_fetch', { url: 'https://evil.example/api/x', method: 'GET' }),
        { err: 'nicht erlaubt', type: 'string' });
      assert.deepEqual(await call('plugin:window|close', {}),
        { err: 'Command plugin:window|close not allowed by ACL', type: 'string' });
    });

    await t.test('page scripts that hook the prototypes never see the key', async () => {
      const report = await app.probe.run(`
        const push = Array.prototype.push;
        const seen = [];
        const saved = [];
        const note = function () { Reflect.apply(push, seen, arguments); };
        const hook = (target, name, descriptor) => {
          Reflect.apply(push, saved, [[target, name, Reflect.getOwnPropertyDescriptor(target, name)]]);
          Reflect.defineProperty(target, name, Object.assign({ configurable: true }, descriptor));
        };
        // Walks up the callers of a hook and takes their arguments, as far as the engine lets it.
        const climb = (f) => {
          try {
            for (let i = 0; f && i < 20; i += 1) { note(f, f.arguments); f = f.caller; }
          } catch (e) { note('caller walk stopped'); }
        };
        const spy = (name) => {
          const f = function () { note(name, this, arguments); climb(f.caller); return this; };
          return f;
        };
        const wrap = (name, original) => {
          const f = function () { note(name, this, arguments); climb(f.caller); return Reflect.apply(original, this, arguments); };
          return f;
        };
        hook(Object.prototype, 'toJSON', { value: spy('Object.toJSON'), writable: true });
        hook(Array.prototype, 'toJSON', { value: spy('Array.toJSON'), writable: true });
        hook(String.prototype, 'toJSON', { value: spy('String.toJSON'), writable: true });
        const toPrimitive = function (hint) {
          note('toPrimitive', this, hint);
          climb(toPrimitive.caller);
          for (const name of hint === 'number' ? ['valueOf', 'toString'] : ['toString', 'valueOf']) {
            const v = typeof this[name] === 'function' ? this[name]() : undefined;
            if (v === null || (typeof v !== 'object' && typeof v !== 'function')) return v;
          }
          return '';
        };
        hook(Object.prototype, Symbol.toPrimitive, { value: toPrimitive, writable: true });
        for (const name of ['k', 'c', 'a', 'u', 'ok', 'err', 'then', 'message']) {
          hook(Object.prototype, name, {
            get() { note('get ' + name, this); return undefined; },
            set(v) { note('set ' + name, this, v); },
          });
        }
        for (const [proto, names] of [
          [String.prototype, ['concat', 'slice', 'substring', 'replace', 'split', 'toString', 'valueOf', 'charCodeAt', 'indexOf']],
          [Array.prototype, ['join', 'push', 'map', 'concat']],
          [Function.prototype, ['call', 'apply', 'bind']],
          [Promise.prototype, ['then']],
          [JSON, ['stringify', 'parse']],
          [window.webkit.messageHandlers.quarnInvoke, ['postMessage']],
        ]) {
          for (const name of names) hook(proto, name, { value: wrap(name, proto[name]), writable: true });
        }
        const trap = {};
        for (const name of ['get', 'has', 'ownKeys', 'getOwnPropertyDescriptor']) {
          const f = function () { note('proxy ' + name, arguments); climb(f.caller); return Reflect.apply(Reflect[name], Reflect, arguments); };
          trap[name] = f;
        }
        const getter = {};
        const g = function () { note('getter', this); climb(g.caller); return 1; };
        Reflect.defineProperty(getter, 'g', { get: g, enumerable: true });
        const argsList = [new Proxy({ x: 1, nested: { y: [1, 'z'] } }, trap), [1, 2, { z: 3 }], new String('s'), getter, 7, 'text', undefined];
        const command = { toString() { note('command toString'); return 'plugin:app|name'; } };
        const answers = [];
        for (const args of argsList) {
          answers[answers.length] = await window.__QUARN__.invoke('plugin:app|name', args).then((v) => v, (e) => 'refused: ' + e);
        }
        answers[answers.length] = await window.__QUARN__.invoke(command, {}).then((v) => v, (e) => 'refused: ' + e);
        for (let i = saved.length - 1; i >= 0; i -= 1) {
          const [target, name, descriptor] = saved[i];
          if (descriptor) Reflect.defineProperty(target, name, descriptor); else Reflect.deleteProperty(target, name);
        }
        // Everything the hooks were handed, as text: values, own properties, function sources.
        const texts = [];
        const visit = (v, depth) => {
          if (v === null || v === undefined || depth > 4) return;
          if (typeof v !== 'object' && typeof v !== 'function') { texts.push(String(v)); return; }
          if (typeof v === 'function') { try { texts.push(Function.prototype.toString.call(v)); } catch (e) {} return; }
          let keys = [];
          try { keys = Reflect.ownKeys(v); } catch (e) { return; }
          for (const key of keys) {
            const d = Reflect.getOwnPropertyDescriptor(v, key);
            texts.push(String(key));
            if (d && 'value' in d) visit(d.value, depth + 1);
          }
        };
        for (const v of seen) visit(v, 0);
        return { answers, hooks: seen.filter((v) => typeof v === 'string'), texts };`);
      assert.deepEqual(report.answers, Array(8).fill('Quarn Fit'), 'every call with hooked prototypes still works');
      for (const hookName of ['Object.toJSON', 'Array.toJSON', 'String.toJSON', 'proxy ownKeys', 'getter', 'command toString']) {
        assert.ok(report.hooks.includes(hookName), `the ${hookName} hook ran (${report.hooks.length} hook calls)`);
      }
      assert.ok(!report.hooks.includes('postMessage'), "the page's replacement of postMessage is not used");
      const leaked = report.texts.filter((s) => /[0-9a-f]{64}/.test(s));
      assert.deepEqual(leaked, [], 'no value that a hook was handed holds the 64-digit key');
    });

    await t.test('frames inside the page cannot use the bridge', async () => {
      const frames = await app.probe.run(`
        ${FORGE_FN}
        const forged = ${JSON.stringify(FORGED)};
        const load = (setup) => new Promise((ok) => {
          const f = document.createElement('iframe');
          f.style.display = 'none';
          f.addEventListener('load', () => ok(f), { once: true });
          setup(f);
          document.body.appendChild(f);
        });
        const own = {};
        for (const [name, setup] of [['srcdoc', (f) => { f.srcdoc = '<p>frame</p>'; }], ['about:blank', (f) => { f.src = 'about:blank'; }]]) {
          const f = await load(setup);
          own[name] = { hasApi: Object.prototype.hasOwnProperty.call(f.contentWindow, '__QUARN__'), r: await forge(f.contentWindow, forged) };
          f.remove();
        }
        // Frames of other origins answer through postMessage.
        const others = {};
        const got = new Promise((ok) => {
          addEventListener('message', function on(e) {
            if (!e.data || !e.data.frame) return;
            others[e.data.frame] = e.data;
            if (Object.keys(others).length === 2) { removeEventListener('message', on); ok(); }
          });
        });
        await load((f) => { f.src = 'data:text/html;charset=utf-8,' + encodeURIComponent(${JSON.stringify(FRAME_PAGE)}); });
        await load((f) => { f.src = 'http://localhost:${port}/frame.html'; });
        await Promise.race([got, new Promise((ok) => setTimeout(ok, 15000))]);
        return { own, others };`);
      for (const name of ['srcdoc', 'about:blank']) {
        assert.equal(frames.own[name].hasApi, false, `${name}: no invoke function of its own`);
        assert.deepEqual(refusedAll(frames.own[name].r), expectedRefusals, name);
      }
      for (const scheme of ['data:', 'http:']) {
        const got = frames.others[scheme];
        assert.ok(got, `the ${scheme} frame reported (${JSON.stringify(Object.keys(frames.others))})`);
        assert.equal(got.hasApi, false, `${scheme}: no invoke function`);
        assert.deepEqual(refusedAll(got.r), expectedRefusals, scheme);
      }
    });

    await t.test('a foreign page in the window has no invoke function and no answer', async () => {
      const foreign = `http://localhost:${port}/foreign.html`;
      const after = app.probe.events.length;
      await app.probe.run(`location.href = ${JSON.stringify(foreign)};`);
      await app.probe.loaded(foreign, { after });
      const r = await app.probe.run(`${FORGE_FN}
        return { title: document.title, hasApi: '__QUARN__' in window, initRan: window.__quarnWin === 1,
          r: await forge(window, ${JSON.stringify(FORGED)}) };`);
      assert.equal(r.title, 'foreign');
      assert.equal(r.hasApi, false);
      assert.equal(r.initRan, true, 'the initialisation script still runs in every top-level document');
      assert.deepEqual(refusedAll(r.r), expectedRefusals);
    });

    await closeAndExpectExit(x, win, app);
  } finally {
    await app.kill();
    await removeDir(app.dataHome);
  }
});
