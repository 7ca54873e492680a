import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser } from '../lib/browser.mjs';
import { openAt, stored, storedPageKey, shot, typeInto, doc, TODAY } from '../lib/forms-app.mjs';

const BODY_ERR = 'Bitte Alter (14–100), Größe (120–230 cm) und Gewicht (30–350 kg) prüfen.';
const LOSE_ERR = 'Das Zielgewicht muss unter deinem jetzigen Gewicht liegen.';
const GAIN_ERR = 'Das Zielgewicht muss über deinem jetzigen Gewicht liegen.';

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

const head = (page) => page.locator('.wiz .ph').innerText();
const err = (page) => page.locator('#werr').innerText();
const seg = (page, id, label) => page.locator(`#${id} button`, { hasText: label }).first().click();

test('step 1 refuses body data out of range until a later input clears the line', async () => {
  const { context, page, errors } = await openAt(browser, server);
  assert.match(await head(page), /Schritt 1 von 3/);
  assert.match(await head(page), /Bestandsaufnahme/);
  assert.equal(await page.locator('.wsteps .on').count(), 1);
  assert.equal(await page.locator('#wback').count(), 0);
  assert.equal(await page.locator('#wnext').innerText(), 'Weiter');
  // the navigation stays disabled while there is no profile
  assert.equal(await page.locator('#side button[data-go]:not([disabled])').count(), 0);
  await shot(page, 'wizard-step1-1440.png');

  await typeInto(page, '#pa', '13');
  await page.click('#wnext');
  assert.equal(await err(page), BODY_ERR);
  assert.match(await head(page), /Schritt 1 von 3/);
  await page.locator('#ph').press('End');
  await page.locator('#ph').pressSequentially('0');
  assert.equal(await err(page), '');
  // height 1800 is out of range as well: still refused
  await page.click('#wnext');
  assert.equal(await err(page), BODY_ERR);
  await typeInto(page, '#ph', '180');
  await typeInto(page, '#pa', '30');
  await page.click('#wnext');
  assert.match(await head(page), /Schritt 2 von 3/);
  assert.match(await head(page), /Deine Ziele/);
  // the default goal "lose" gets 92 % of 80 kg as its target
  assert.equal(await page.inputValue('#pt'), '74,0');
  assert.equal(await page.locator('.wsteps .ok').count(), 1);
  await shot(page, 'wizard-step2-1440.png');
  // nothing reaches storage before the last step
  assert.equal(await stored(page), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('step 2 refuses a target on the wrong side of the weight or under 30 kg', async () => {
  const { context, page, errors } = await openAt(browser, server);
  await page.click('#wnext');
  await seg(page, 'gl', 'Muskeln aufbauen');
  assert.equal(await page.inputValue('#pt'), '84,0');
  await typeInto(page, '#pt', '80');
  await page.click('#wnext');
  assert.equal(await err(page), GAIN_ERR);
  await typeInto(page, '#pt', '8');
  assert.equal(await err(page), '');

  await seg(page, 'gl', 'Abnehmen');
  await typeInto(page, '#pt', '25');
  await page.click('#wnext');
  assert.equal(await err(page), LOSE_ERR);
  await typeInto(page, '#pt', '85');
  await page.click('#wnext');
  assert.equal(await err(page), LOSE_ERR);

  // "keep" passes without a test, whatever the target field holds
  await seg(page, 'gl', 'Gewicht halten');
  assert.equal(await page.locator('#twBox').isHidden(), true);
  await page.click('#wnext');
  assert.match(await head(page), /Schritt 3 von 3/);
  assert.equal(await page.locator('#wnext').innerText(), 'Plan starten');

  // back to step 1 and forward again: a lose target changed at step 2 is reset
  await page.click('#wback');
  await seg(page, 'gl', 'Abnehmen');
  await typeInto(page, '#pt', '70');
  await page.click('#wback');
  assert.match(await head(page), /Schritt 1 von 3/);
  assert.equal(await page.inputValue('#pa'), '30');
  await page.click('#wnext');
  assert.equal(await page.inputValue('#pt'), '74,0');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the training level follows the sport frequency of step 1', async () => {
  for (const [label, level] of [['Gar nicht', 1], ['1–2× pro Woche', 1], ['3–4× pro Woche', 2], ['5× oder öfter', 3]]) {
    const { context, page, errors } = await openAt(browser, server);
    await seg(page, 'pf', label);
    await page.click('#wnext');
    await page.click('#wnext');
    await page.click('#wnext');
    const s = await stored(page);
    assert.equal(s.train.level, level, label);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('finishing stores profile, settings and today’s weight and opens the Today page', async () => {
  // a restored backup without a profile but with a weight of today
  const state = doc({
    profile: null,
    train: { level: 2, days: 4, place: 'k', minutes: 60, seed: 17 },
    weights: [{ d: '2025-03-01', kg: 83 }, { d: TODAY, kg: 90 }],
  });
  const { context, page, errors } = await openAt(browser, server, { state, pageKey: 'essen' });
  await seg(page, 'sx', 'Frau');
  await typeInto(page, '#pw', '81,5');
  await page.selectOption('#pact', '1.55');
  await seg(page, 'pf', '3–4× pro Woche');
  await page.locator('#pl .chip', { hasText: 'Knie' }).click();
  await typeInto(page, '#pu', '94');
  await page.click('#wnext');
  assert.equal(await page.inputValue('#pt'), '75,0');
  await seg(page, 'rt', 'Schnell');
  await seg(page, 'dy', '5');
  await seg(page, 'mn', '30 Min.');
  await seg(page, 'plc', 'Ohne Geräte');
  await page.click('#wnext');
  assert.match(await page.locator('#view').innerText(), /Deine Trainingswoche/);
  await shot(page, 'wizard-step3-1440.png');
  await page.click('#wnext');

  const s = await stored(page);
  assert.deepEqual(s.profile, {
    sex: 'w', age: 30, height: 180, weight: 81.5, waist: 94, activity: 1.55, freq: 2, limits: ['k'],
    goal: 'lose', target: 75, rate: 0.75, startWeight: 81.5, startDate: TODAY,
  });
  // the seed carries over from the earlier settings; the level comes from the frequency
  assert.deepEqual(s.train, { level: 2, days: 5, place: 'b', minutes: 30, seed: 17 });
  assert.deepEqual(s.weights, [{ d: '2025-03-01', kg: 83 }, { d: TODAY, kg: 81.5 }]);
  assert.equal(await page.locator('#toast').innerText(), 'Dein Plan steht. Los geht’s!');
  assert.match(await page.locator('#crumb').textContent(), /Heute/);
  assert.equal(await page.locator('#side button[data-go="heute"]').getAttribute('class'), 'nav on');
  assert.equal(await storedPageKey(page), 'essen');
  assert.equal(await page.locator('.wiz').count(), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('wizard steps at a narrow width', async () => {
  const { context, page, errors } = await openAt(browser, server, { width: 700, height: 900 });
  await shot(page, 'wizard-step1-700.png');
  await page.click('#wnext');
  await shot(page, 'wizard-step2-700.png');
  await page.click('#wnext');
  await shot(page, 'wizard-step3-700.png');
  // nothing spills sideways
  const over = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(over <= 0, `page is ${over}px wider than the viewport`);
  assert.deepEqual(errors, []);
  await context.close();
});
