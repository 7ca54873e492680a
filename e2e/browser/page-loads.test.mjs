import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser, openApp } from '../lib/browser.mjs';

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

test('the built page loads without script errors', async () => {
  const { context, page, errors } = await openApp(browser, server);
  assert.equal(await page.title(), 'Quarn Fit – Hollbrand');
  assert.deepEqual(errors, []);
  await context.close();
});
