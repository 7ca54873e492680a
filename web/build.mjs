// Builds the one self-contained application page: the markup template of web/ui with the style
// sheet and the bundled script inline, and the build settings filled in.
// Usage: node web/build.mjs <output index.html> <page-settings.json of the build folder>
import { build } from 'esbuild';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPageSettings, scriptDefines } from './build-settings.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [out, settingsFile] = process.argv.slice(2);
if (!out || !settingsFile) {
  console.error('usage: node web/build.mjs <output index.html> <page-settings.json>');
  process.exit(2);
}
const settings = readPageSettings(settingsFile);

const result = await build({
  entryPoints: [join(here, 'main.js')],
  bundle: true,
  format: 'iife',
  target: 'es2020',
  minify: true,
  charset: 'utf8',
  legalComments: 'none',
  define: scriptDefines(settings),
  write: false,
  logLevel: 'warning',
});
// An inline script ends at the first "</script" whatever the JavaScript around it means.
const script = result.outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');

const { pageStyle } = await import(join(here, 'ui', 'style.mjs'));
const template = readFileSync(join(here, 'ui', 'page.html'), 'utf8');
const fill = (text, marker, value) => {
  if (!text.includes(marker)) throw new Error(`page template lacks ${marker}`);
  return text.replace(marker, () => value);
};
let html = fill(template, '@QUARN_SITE_ORIGIN@', settings.site);
html = fill(html, '<!--STYLE-->', `<style>${pageStyle()}</style>`);
html = fill(html, '<!--SCRIPT-->', `<script>${script}</script>`);

mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, html);
