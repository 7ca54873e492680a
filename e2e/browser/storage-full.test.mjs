// A full local storage (the origin's quota used up by other entries): changes that cannot be stored
// are told to the user, a restore that cannot be stored changes nothing, and a reload shows what
// storage holds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser, hideToast, storedText, toastText } from '../lib/browser.mjs';
import { openAt, doc, profile, TODAY } from '../lib/forms-app.mjs';
import { day } from '../lib/docs.mjs';
import { STORE } from '../lib/store.mjs';

const NOT_SAVED = 'Daten konnten nicht gespeichert werden.';
const TOO_LARGE = 'Die Datei ist zu groß zum Speichern. Deine bisherigen Daten bleiben erhalten.';

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });


// Fills the origin's quota with other entries, halving the piece each time one no longer fits, so
// that afterwards not even a few more characters fit.
const fillStorage = (page) => page.evaluate(() => {
  let size = 1 << 20;
  let n = 0;
  while (size >= 1) {
    try {
      localStorage.setItem(`fill${n}`, 'x'.repeat(size));
      n += 1;
    } catch {
      size = Math.floor(size / 2);
    }
  }
  return n;
});
const freeStorage = (page) => page.evaluate(() => {
  for (const k of Object.keys(localStorage)) if (k.startsWith('fill')) localStorage.removeItem(k);
});

const file = (text) => ({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(text) });

test('a restore that cannot be stored keeps the data shown and stored, and says why', async () => {
  const { context, page, errors } = await openAt(browser, server, { state: doc(), pageKey: 'profil' });
  const before = await storedText(page);
  assert.ok(await fillStorage(page) > 0);
  const diary = Object.fromEntries(Array.from({ length: 20 }, (_, i) => [`2025-02-${String(i + 1).padStart(2, '0')}`, day({ water: 3 })]));
  await page.setInputFiles('#bkFile', file(JSON.stringify(doc({ profile: profile({ age: 52 }), diary }), null, 1)));
  await page.locator('#toast.on').waitFor();
  assert.equal(await toastText(page), TOO_LARGE);
  assert.equal(await storedText(page), before);
  assert.equal(await page.inputValue('#pa'), '30');
  assert.doesNotMatch(await page.locator('#crumb').textContent(), /Heute/);

  await page.reload();
  assert.equal(await page.inputValue('#pa'), '30');
  assert.equal(await storedText(page), before);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a change that cannot be stored is told, stays on screen, and is written with the next change that fits', async () => {
  const { context, page, errors } = await openAt(browser, server, { state: doc(), pageKey: 'heute' });
  const before = await storedText(page);
  const addWalk = async () => {
    await page.click('#hact');
    await page.click('#aok');
  };
  const acts = () => page.$eval('#hact', (b) => b.closest('.card').querySelectorAll('.it').length);
  await fillStorage(page);

  await addWalk();
  await page.locator('#toast.on').waitFor();
  assert.equal(await toastText(page), NOT_SAVED);
  assert.equal(await acts(page), 1);
  assert.equal(await storedText(page), before);
  await page.reload();
  assert.equal(await acts(page), 0, 'a reload shows the stored data');

  await addWalk();
  assert.equal(await toastText(page), NOT_SAVED);
  await freeStorage(page);
  await hideToast(page);
  await page.click('#wplus');
  assert.equal(await toastText(page), null);
  const s = JSON.parse(await storedText(page));
  assert.equal(s.diary[TODAY].acts.length, 1, 'the change that was not stored before is written now');
  assert.equal(s.diary[TODAY].water, 1);
  assert.deepEqual(errors, []);
  await context.close();
});

// The desktop shell tells the page when the disk under its storage cannot be written (the web view
// takes every write and loses it later), and answers the page's storage_check.
test('while the shell says the disk cannot be written: changes are told, restore and reset change nothing', async () => {
  const { context, page, errors } = await openAt(browser, server, { state: doc(), pageKey: 'profil' });
  page.on('dialog', (d) => d.accept());
  await page.evaluate(() => {
    window.__disk = { writable: false };
    window.__checks = 0;
    window.__QUARN__ = { invoke: (c) => { window.__checks += c === 'storage_check'; return Promise.resolve(window.__disk); } };
    window.dispatchEvent(new CustomEvent('quarn-storage', { detail: { writable: false } }));
  });
  await page.click('#credit');
  await page.locator('#toast.on').waitFor();
  assert.equal(await toastText(page), NOT_SAVED);
  const before = await storedText(page);
  assert.equal(JSON.parse(before).credit, false, 'the web view still takes the write');

  const cases = [
    ['restore', () => page.setInputFiles('#bkFile', file(JSON.stringify(doc({ profile: profile({ age: 52 }) }), null, 1)))],
    ['reset', () => page.click('#reset')],
  ];
  for (const [name, act] of cases) {
    await hideToast(page);
    await act();
    await page.locator('#toast.on').waitFor();
    assert.equal(await toastText(page), `${NOT_SAVED} Deine bisherigen Daten bleiben erhalten.`, name);
    assert.equal(await storedText(page), before, name);
    assert.equal(await page.inputValue('#pa'), '30', name);
  }

  await page.evaluate((key) => {
    window.__disk = { writable: true };
    localStorage.removeItem(key);
    window.dispatchEvent(new CustomEvent('quarn-storage', { detail: { writable: true } }));
  }, STORE);
  assert.equal(await storedText(page), before, 'stored again at once, once it can be');
  await hideToast(page);
  const checks = await page.evaluate(() => window.__checks);
  await page.setInputFiles('#bkFile', file(JSON.stringify(doc({ profile: profile({ age: 52 }) }), null, 1)));
  await page.locator('#toast.on').waitFor();
  assert.equal(await toastText(page), 'Daten geladen');
  await page.waitForFunction((n) => window.__checks === n + 2, checks);
  assert.deepEqual(errors, []);
  await context.close();
});
