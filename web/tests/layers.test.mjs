// The page's modules import downwards only (pages → ui → engine → model) and never in a circle: a
// circle makes the order in which modules start depend on which one is imported first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const WEB = join(dirname(fileURLToPath(import.meta.url)), '..');
const LAYERS = ['model', 'engine', 'ui', 'pages'];

function modules() {
  const out = new Map();
  for (const layer of LAYERS) {
    for (const name of readdirSync(join(WEB, layer))) {
      if (!name.endsWith('.js')) continue;
      const file = join(layer, name);
      const text = readFileSync(join(WEB, file), 'utf8');
      const deps = [...text.matchAll(/^(?:import|export)\b[^'"]*?from\s+'(\.[^']+)'/gm)]
        .map((m) => relative(WEB, join(WEB, layer, m[1])));
      out.set(file, deps);
    }
  }
  return out;
}

test('imports point to the same or a lower layer', () => {
  const rank = (file) => LAYERS.indexOf(file.split('/')[0]);
  const wrong = [];
  for (const [file, deps] of modules()) {
    for (const d of deps) if (rank(d) < 0 || rank(d) > rank(file)) wrong.push(`${file} → ${d}`);
  }
  assert.deepEqual(wrong, []);
});

test('no module imports itself through others', () => {
  const graph = modules();
  const done = new Set();
  const cycles = [];
  const visit = (file, path) => {
    if (path.includes(file)) {
      cycles.push([...path.slice(path.indexOf(file)), file].join(' → '));
      return;
    }
    if (done.has(file)) return;
    for (const d of graph.get(file) || []) visit(d, [...path, file]);
    done.add(file);
  };
  for (const file of graph.keys()) visit(file, []);
  assert.deepEqual(cycles, []);
});
