// On a machine without a GPU device the web view draws on the CPU, without accelerated compositing:
// its web process runs no compositor and no GL painting on Mesa's software rasteriser, whose memory
// grew with every replaced view and whose painting threads crashed the web process now and then.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { removeDir, startDisplay } from '../lib/desktop.mjs';
import { launchProbed, loadDocument } from '../lib/page-probe.mjs';
import { emptyDoc } from '../lib/sample-docs.mjs';
import { processTree } from '../lib/proc.mjs';

// Thread names as the kernel keeps them (the last 15 characters of WebKit's): the threaded
// compositor, Skia's GPU painting workers and the rasteriser's own threads.
const GL_THREADS = /Compositor|GPUWorker|llvmpipe|softpipe/;

function gpuDevices() {
  try {
    return readdirSync('/dev/dri').filter((n) => /^(card|renderD)/.test(n));
  } catch {
    return [];
  }
}

function webProcess(root) {
  const web = processTree(root).find(({ comm }) => comm.startsWith('WebKitWebProces'));
  assert.ok(web, 'the web view has a web process');
  return web.pid;
}

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

test('without a GPU device the web process composites and paints without GL', {
  skip: gpuDevices().length ? `this machine has GPU devices (${gpuDevices().join(', ')}): WebKit chooses` : false,
}, async () => {
  // WebKit's own switches for its renderer, when the test run has them, must not decide this: WebKit
  // takes them as set even when empty, so they are left out.
  const env = { ...x.env };
  for (const name of Object.keys(env)) if (/^WEBKIT_(SKIA|DISABLE)_/.test(name)) delete env[name];
  const app = await launchProbed({ ...x, env });
  try {
    await app.probe.loaded();
    await app.window();
    await loadDocument(app, emptyDoc());
    // Every page drawn once, the animated figures of the training page among them.
    const shown = await app.probe.run(`
      const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 50)));
      for (const p of ['essen', 'training', 'fortschritt', 'profil', 'heute']) {
        document.querySelector('#side [data-go="' + p + '"]').click();
        await frame();
      }
      return document.querySelectorAll('#view .card').length;`);
    const pid = webProcess(app.pid);
    const threads = readdirSync(`/proc/${pid}/task`).map((t) => readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').trim());
    assert.deepEqual(threads.filter((t) => GL_THREADS.test(t)), [], `${shown} cards on the Today page`);
  } finally {
    app.probe.close();
    await app.kill();
    await removeDir(app.dataHome);
  }
});
