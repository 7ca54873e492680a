// A test copy of the built page whose script also hands some of the page's own module instances
// to the test as `window.__t`, so tests can reach state that no control sets yet (a running
// workout, a registered view) and call the building blocks directly. Markup and style sheet are
// the built page's; the script is bundled from the same sources.
import { build } from 'esbuild';
import { mkdtemp, mkdir, readFile, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, BUILD_DIR, BUNDLE_DIR, serveDir } from './browser.mjs';
import { readPageSettings, scriptDefines } from '../../web/build-settings.mjs';

// `expose` is module source appended after the page's entry; it may import from the page sources
// with paths relative to the repository root ("./web/ui/nav.js") and should set window.__t.
export async function serveHarness(expose) {
  const result = await build({
    stdin: { contents: `import './web/main.js';\n${expose}`, resolveDir: ROOT, loader: 'js' },
    bundle: true, format: 'iife', target: 'es2020', write: false, logLevel: 'warning', charset: 'utf8',
    define: scriptDefines(readPageSettings(join(BUILD_DIR, 'page-settings.json'))),
  });
  const script = result.outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');
  const html = await readFile(join(BUNDLE_DIR, 'quarn-fit', 'index.html'), 'utf8');
  const at = html.lastIndexOf('<script>');
  const end = html.indexOf('</script>', at);
  if (at < 0 || end < 0) throw new Error('built page has no inline script');
  const dir = await mkdtemp(join(tmpdir(), 'quarn-harness-'));
  await mkdir(join(dir, 'quarn-fit'), { recursive: true });
  await writeFile(join(dir, 'quarn-fit', 'index.html'),
    html.slice(0, at) + `<script>${script}</script>` + html.slice(end + '</script>'.length));
  const server = await serveDir(dir);
  return { url: server.url, close: async () => { await server.close(); await rm(dir, { recursive: true, force: true }); } };
}
