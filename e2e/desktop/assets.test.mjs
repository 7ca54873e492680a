// The real executable answers its page's requests for bundle entries the same way the first time
// (decompressed then, on a worker thread) and every later time (kept from the first, answered at
// once): the entry's exact bytes and status 200, with the fallbacks of the lookup. (The page cannot
// see the content type of a fetched entry: WebKit passes it on to documents, not as a header; the
// native tests check it.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { BUILD_DIR, removeDir, startDisplay } from '../lib/desktop.mjs';
import { APP_PAGE, launchProbed } from '../lib/page-probe.mjs';

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

const CASES = [
  // request, bundle file that answers it
  ['/quarn-fit/manifest.webmanifest', 'quarn-fit/manifest.webmanifest'],
  ['/assets/appicons/quarn-fit-512.png', 'assets/appicons/quarn-fit-512.png'],
  ['/quarn-fit/index.html', 'quarn-fit/index.html'],
  ['/quarn-fit/', 'quarn-fit/index.html'],
  ['/quarn-fit', 'quarn-fit/index.html'],
  ['/nothing-here', 'index.html'],
  ['/QUARN-FIT/INDEX.HTML', 'index.html'],
];

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

test('every request of an entry, first or later, gets its exact bytes and status 200', async () => {
  const app = await launchProbed(x);
  try {
    await app.probe.loaded(APP_PAGE);
    const answers = await app.probe.run(`
      const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
      const out = [];
      for (const path of ${JSON.stringify(CASES.map(([path]) => path))}) {
        for (let i = 0; i < 3; i++) {
          const r = await fetch(path + '?n=' + i, { cache: 'no-store' });
          out.push([path, r.status, hex(await crypto.subtle.digest('SHA-256', await r.arrayBuffer()))]);
        }
      }
      return out;`);
    const expected = [];
    for (const [path, file] of CASES) {
      const digest = sha256(await readFile(join(BUILD_DIR, 'bundle', file)));
      for (let i = 0; i < 3; i++) expected.push([path, 200, digest]);
    }
    assert.deepEqual(answers, expected);
  } finally {
    app.probe.close();
    await app.kill();
    await removeDir(app.dataHome);
  }
});
