// Small pages written to a temporary folder for the tests of the shell's page scripts, served from a
// host under .localhost, which the page scripts count as the application's own.
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { serveDir } from './browser.mjs';

export async function serveFixtures(pages) {
  const dir = mkdtempSync(join(tmpdir(), 'quarn-fixture-'));
  for (const [name, text] of Object.entries(pages)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), text);
  }
  const server = await serveDir(dir);
  const { port } = new URL(server.url);
  return {
    url: `http://app.localhost:${port}`,
    raw: server.url,
    close: async () => { await server.close(); rmSync(dir, { recursive: true, force: true }); },
  };
}

export const page = (body, head = '') =>
  `<!doctype html><html lang="de"><head><meta charset="utf-8">${head}</head><body>${body}</body></html>`;

// One second of silence as an 8-bit mono WAV data address, for media elements that really play.
export function silentWav() {
  const n = 8000;
  const b = Buffer.alloc(44 + n);
  b.write('RIFF', 0); b.writeUInt32LE(36 + n, 4); b.write('WAVE', 8); b.write('fmt ', 12);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(8000, 24);
  b.writeUInt32LE(8000, 28); b.writeUInt16LE(1, 32); b.writeUInt16LE(8, 34); b.write('data', 36);
  b.writeUInt32LE(n, 40); b.fill(128, 44);
  return 'data:audio/wav;base64,' + b.toString('base64');
}
