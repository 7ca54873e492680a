// Builds the one self-contained application page: the markup template of web/ui with the style
// sheet and the bundled script inline. Usage: node web/build.mjs <output index.html>
import { build } from 'esbuild';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error('usage: node web/build.mjs <output index.html>');
  process.exit(2);
}

const result = await build({
  entryPoints: [join(here, 'main.js')],
  bundle: true,
  format: 'iife',
  target: 'es2020',
  minify: true,
  charset: 'utf8',
  legalComments: 'none',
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
let html = fill(template, '<!--STYLE-->', `<style>${pageStyle()}</style>`);
html = fill(html, '<!--SCRIPT-->', `<script>${script}</script>`);

mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, html);
