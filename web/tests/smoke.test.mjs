import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

test('the page entry exists', () => {
  assert.match(readFileSync(new URL('../main.js', import.meta.url), 'utf8'), /app/);
});
