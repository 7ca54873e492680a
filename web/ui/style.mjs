// The page's style sheet as text for the page build: the two faces of the display typeface as
// embedded WOFF data, then the rules of style.css.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function face(weight) {
  const data = readFileSync(join(here, 'fonts', `benzin-${weight}.woff`)).toString('base64');
  return `@font-face{font-family:"Benzin";font-style:normal;font-weight:${weight};font-display:block;` +
    `src:url(data:font/woff;base64,${data}) format("woff")}`;
}

export function pageStyle() {
  const css = readFileSync(join(here, 'style.css'), 'utf8')
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .trim();
  return face(800) + face(400) + css;
}
