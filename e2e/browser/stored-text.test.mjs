// A stored text that is not JSON: the desktop shell has kept it as a file before the page starts, so
// the page itself begins with the setup wizard, says nothing of it, and leaves the text as it is
// until the first save replaces it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser } from '../lib/browser.mjs';
import { openAt, stored, STORE } from '../lib/forms-app.mjs';

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

const entries = (page) => page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));

test('a stored text that is not JSON starts the wizard without a message and is replaced by the first save', async () => {
  const cut = '{"v":2,"profile":{"sex":"w","age":41,"height":168,"weight":6';
  const older = JSON.stringify({ profile: { weight: 90, goal: 'gain' }, credit: false });
  const { context, page, errors } = await openAt(browser, server, { state: cut, storage: { 'quarnfit.v1': older } });
  assert.match(await page.locator('.wiz .ph').innerText(), /Schritt 1 von 3/);
  assert.equal(await page.locator('#toast').count(), 0, 'no message of its own');
  assert.equal(await page.inputValue('#pw'), '80,0', 'the older document is not read');
  assert.deepEqual(await entries(page), { [STORE]: cut, 'quarnfit.v1': older });

  for (let step = 0; step < 3; step += 1) await page.click('#wnext');
  assert.equal(await page.locator('#toast').innerText(), 'Dein Plan steht. Los geht’s!');
  const s = await stored(page);
  assert.equal(s.profile.weight, 80);
  assert.equal(s.credit, true);
  assert.deepEqual(Object.keys(await entries(page)).sort(), ['quarnfit.v1', STORE], 'no other key');
  assert.deepEqual(errors, []);
  await context.close();
});
