import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { serveDir, launchBrowser, hideToast } from '../lib/browser.mjs';
import { openAt, stored, storedPageKey, shot, typeInto, doc, profile, TODAY } from '../lib/forms-app.mjs';

const RANGE = 'Bitte Alter (14–100), Größe und Gewicht prüfen.';
const NOT_A_BACKUP = 'Diese Datei ist keine Quarn-Fit-Sicherung.';

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

const openProfil = (state, more = {}) => openAt(browser, server, { state, pageKey: 'profil', ...more });
const seg = (page, id, label) => page.locator(`#${id} button`, { hasText: label }).first().click();
const sum = (page) => page.locator('#sum').innerText();
const onValue = (page, id) => page.locator(`#${id} button.on`).getAttribute('data-v');

test('the profile page shows the stored profile and its plan', async () => {
  const { context, page, errors } = await openProfil(doc());
  const view = await page.locator('#view').textContent();
  for (const t of ['Änderungen werden sofort übernommen', 'Profil & Ziele', 'Bestandsaufnahme', 'Ziele',
    'Dein Plan', 'Daten & Einstellungen', 'Bewegung aufs Tagesziel anrechnen', 'Daten sichern (.json)',
    'Daten laden', 'Alles zurücksetzen und neu einrichten']) {
    assert.ok(view.includes(t), t);
  }
  assert.equal(await page.inputValue('#pa'), '30');
  assert.equal(await page.inputValue('#pw'), '80,0');
  assert.equal(await page.inputValue('#pu'), '');
  assert.equal(await page.inputValue('#pt'), '75,0');
  assert.equal(await page.inputValue('#pact'), '1.375');
  assert.equal(await onValue(page, 'rt'), '0.5');
  const s = await sum(page);
  for (const t of ['1.900 kcal', 'Verbrauch 2.450 kcal', '2,8 l', '11 Gläser', '24,7', 'Normalgewicht',
    'Eiweiß 160 g', 'Kohlenhydrate 182 g', 'Fett 59 g', 'Abnehmen: 80,0 → 75,0 kg',
    'Bei ca. 0,50 kg pro Woche erreichst du das ca. am 16. Mai 2025 (10 Wochen).',
    'Berechnet nach Mifflin-St Jeor.']) {
    assert.ok(s.toUpperCase().includes(t.toUpperCase()), t);
  }
  assert.doesNotMatch(s, /angehoben/);
  await shot(page, 'profil-1440.png');
  await page.setViewportSize({ width: 700, height: 900 });
  await shot(page, 'profil-700.png');
  const over = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(over <= 0, `page is ${over}px wider than the viewport`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('an age typed through an invalid value is applied once valid, with changes made meanwhile', async () => {
  const { context, page, errors } = await openProfil(doc());
  await typeInto(page, '#pa', '4');
  assert.equal(await sum(page), RANGE);
  await seg(page, 'dy', '5');
  let s = await stored(page);
  assert.equal(s.profile.age, 30);
  assert.equal(s.train.days, 3);
  await page.locator('#pa').press('End');
  await page.locator('#pa').pressSequentially('5');
  s = await stored(page);
  assert.equal(s.profile.age, 45);
  assert.equal(s.train.days, 5);
  assert.match(await sum(page), /Deine Trainingswoche/i);
  // the field keeps focus and caret: the view was not redrawn
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pa');

  // leaving while invalid keeps the last valid values; returning shows them
  await typeInto(page, '#pa', '1');
  await page.click('#side button[data-go="heute"]');
  await page.click('#side button[data-go="profil"]');
  assert.equal(await page.inputValue('#pa'), '45');
  assert.equal((await stored(page)).profile.age, 45);
  assert.deepEqual(errors, []);
  await context.close();
});

test('weight changes of 0.05 kg or more replace today’s weight entry', async () => {
  const weights = [{ d: '2025-03-01', kg: 82 }, { d: TODAY, kg: 80 }];
  const { context, page, errors } = await openProfil(doc({ weights }));
  const cases = [
    ['80,04', 80.04, weights],
    ['81', 81, [weights[0], { d: TODAY, kg: 81 }]],
    ['81,5', 81.5, [weights[0], { d: TODAY, kg: 81.5 }]],
    ['81,55', 81.55, [weights[0], { d: TODAY, kg: 81.55 }]],
  ];
  for (const [typed, kg, log] of cases) {
    await page.fill('#pw', typed);
    const s = await stored(page);
    assert.equal(s.profile.weight, kg, typed);
    assert.deepEqual(s.weights, log, typed);
  }
  // the side bar follows the applied profile without a redraw of the view
  assert.match(await page.locator('#side').innerText(), /kcal/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the frequency changes only the profile, and a target past the weight is accepted', async () => {
  const { context, page, errors } = await openProfil(doc());
  await seg(page, 'pf', '5× oder öfter');
  let s = await stored(page);
  assert.equal(s.profile.freq, 3);
  assert.equal(s.train.level, 1);
  await typeInto(page, '#pt', '82');
  s = await stored(page);
  assert.equal(s.profile.target, 82);
  assert.match(await sum(page), /Du hast dein Zielgewicht schon erreicht – stell dein Ziel auf „Gewicht halten“\./i);
  await page.fill('#pt', '');
  assert.match(await sum(page), /Abnehmen\s*Gewicht halten und dabei stärker werden\./i);
  await page.locator('#pl .chip', { hasText: 'Rücken' }).click();
  await seg(page, 'plc', 'Zuhause');
  await seg(page, 'mn', '90');
  s = await stored(page);
  assert.deepEqual(s.profile.limits, ['r']);
  assert.deepEqual(s.train, { level: 1, days: 3, place: 'k', minutes: 90, seed: 0 });
  assert.deepEqual(errors, []);
  await context.close();
});

test('switching the goal corrects target and pace', async () => {
  const state = doc({ profile: profile({ goal: 'keep', target: 80, rate: 0.75 }) });
  const { context, page, errors } = await openProfil(state);
  assert.equal(await page.locator('#twBox').isHidden(), true);
  await seg(page, 'gl', 'Abnehmen');
  assert.equal(await page.locator('#twBox').isVisible(), true);
  assert.equal(await page.inputValue('#pt'), '74,0');
  assert.equal(await onValue(page, 'rt'), '0.75');
  let s = await stored(page);
  assert.equal(s.profile.goal, 'lose');
  assert.equal(s.profile.target, 74);

  await seg(page, 'gl', 'Muskeln aufbauen');
  assert.equal(await page.inputValue('#pt'), '84,0');
  assert.deepEqual(await page.locator('#rt button').allInnerTexts().then((a) => a.map((x) => x.toUpperCase())),
    ['RUHIG · 0,25 KG/WOCHE', 'ZÜGIG · 0,5 KG/WOCHE']);
  assert.equal(await onValue(page, 'rt'), '0.5');
  s = await stored(page);
  assert.deepEqual([s.profile.goal, s.profile.target, s.profile.rate], ['gain', 84, 0.5]);

  // the refilled pace control is bound
  await seg(page, 'rt', 'Ruhig');
  assert.equal((await stored(page)).profile.rate, 0.25);

  await seg(page, 'gl', 'Fitter werden');
  assert.equal(await page.locator('#twBox').isHidden(), true);
  assert.match(await sum(page), /Mehr Ausdauer und Kraft – mit Cardio am Ende jedes Trainings\./i);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the summary raises a too low target and shows the week in miniature', async () => {
  const small = profile({ sex: 'w', age: 60, height: 160, weight: 55, activity: 1.2, goal: 'lose', target: 52, rate: 0.75 });
  const state = doc({ profile: small, train: { level: 1, days: 5, place: 'g', minutes: 30, seed: 0 } });
  const { context, page, errors } = await openProfil(state);
  const s = await sum(page);
  assert.match(s, /Das Tagesziel wurde auf 1\.200 kcal angehoben – weniger wäre auf Dauer zu wenig\. Ein ruhigeres Tempo ist gesünder\./i);
  assert.match(s, /Bei ca\. 0,10 kg pro Woche erreichst du das ca\. am 3\. Oktober 2025 \(30 Wochen\)\./i);
  const cells = await page.locator('#sum .wkmini > *').allInnerTexts();
  const flat = cells.map((c) => c.replace(/\s+/g, ' ').trim().toUpperCase());
  assert.deepEqual(flat, [
    'MO PUSH 5 ÜBUNGEN', 'DI PULL 5 ÜBUNGEN', 'MI BEINE & BAUCH 5 ÜBUNGEN', 'DO PAUSE',
    'FR OBERKÖRPER 5 ÜBUNGEN', 'SA UNTERKÖRPER 5 ÜBUNGEN', 'SO PAUSE',
  ]);
  assert.equal(await page.locator('#sum .wkmini > .rest').count(), 2);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the credit toggle flips the stored switch', async () => {
  const { context, page, errors } = await openProfil(doc());
  const toggle = page.locator('#credit');
  assert.match(await toggle.getAttribute('class'), /\bon\b/);
  await toggle.click();
  assert.equal((await stored(page)).credit, false);
  assert.doesNotMatch(await toggle.getAttribute('class'), /\bon\b/);
  await toggle.click();
  assert.equal((await stored(page)).credit, true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the backup download carries the whole state', async () => {
  const state = doc({
    diary: { [TODAY]: { items: [{ id: 'a1', meal: 'frueh', n: 'Käse <b>', g: 30, k: 110, p: 7.5, kh: 0, f: 9 }], water: 3, acts: [], trained: false, burned: 0, sets: {} } },
    weights: [{ d: TODAY, kg: 80 }], extra: { kept: true },
  });
  const { context, page, errors } = await openProfil(state);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bkSave')]);
  assert.equal(download.suggestedFilename(), `Quarn Fit Daten ${TODAY}.json`);
  const text = await readFile(await download.path(), 'utf8');
  assert.deepEqual(JSON.parse(text), await stored(page));
  assert.deepEqual(JSON.parse(text).extra, { kept: true });
  // the temporary link is gone again
  assert.equal(await page.locator('a[download]').count(), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the download is offered as application/json and its address is released after 2000 ms', async () => {
  const { context, page, errors } = await openProfil(doc());
  await page.evaluate(() => {
    window.__made = []; window.__freed = [];
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (b) => { const u = make(b); window.__made.push([u, b.type]); return u; };
    URL.revokeObjectURL = (u) => window.__freed.push(u);
  });
  await Promise.all([page.waitForEvent('download'), page.click('#bkSave')]);
  const made = await page.evaluate(() => window.__made);
  assert.equal(made.length, 1);
  assert.equal(made[0][1], 'application/json');
  await page.clock.runFor(1999);
  assert.deepEqual(await page.evaluate(() => window.__freed), []);
  await page.clock.runFor(1);
  assert.deepEqual(await page.evaluate(() => window.__freed), [made[0][0]]);
  assert.deepEqual(errors, []);
  await context.close();
});

const file = (name, text) => ({ name, mimeType: 'application/json', buffer: Buffer.from(text) });

test('restoring a valid backup replaces the state and opens the Today page', async () => {
  const { context, page, errors } = await openProfil(doc());
  const backup = doc({ profile: profile({ age: 52, weight: 95 }), weights: [{ d: '2025-01-01', kg: 99 }], credit: false });
  await page.setInputFiles('#bkFile', file('b.json', JSON.stringify(backup, null, 1)));
  await page.locator('#toast.on').waitFor();
  assert.equal(await page.locator('#toast').innerText(), 'Daten geladen');
  assert.match(await page.locator('#crumb').textContent(), /Heute/);
  assert.equal(await storedPageKey(page), 'heute');
  const s = await stored(page);
  assert.equal(s.profile.age, 52);
  assert.equal(s.credit, false);
  assert.deepEqual(s.weights, [{ d: '2025-01-01', kg: 99 }]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a file that is no backup changes nothing', async () => {
  const cases = ['not json', '[1,2]', '{"profile":null}', '{"diary":null}', '{"diary":0}', '{"diary":""}'];
  const { context, page, errors } = await openProfil(doc());
  const before = await stored(page);
  for (const text of cases) {
    await hideToast(page);
    await page.setInputFiles('#bkFile', file('x.json', text));
    await page.locator('#toast.on').waitFor();
    assert.equal(await page.locator('#toast').innerText(), NOT_A_BACKUP, text);
    assert.deepEqual(await stored(page), before, text);
    assert.equal(await storedPageKey(page), 'profil', text);
    assert.equal(await page.inputValue('#pa'), '30', text);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a backup without a profile leads into the wizard', async () => {
  const { context, page, errors } = await openProfil(doc());
  await page.setInputFiles('#bkFile', file('b.json', JSON.stringify(doc({ profile: null }))));
  await page.locator('.wiz').waitFor();
  assert.match(await page.locator('.wiz .ph').innerText(), /Schritt 1 von 3/);
  assert.equal(await page.locator('#toast').innerText(), 'Daten geladen');
  assert.deepEqual(errors, []);
  await context.close();
});

test('reset asks first: cancel keeps everything, confirm starts the wizard afresh', async () => {
  const { context, page, errors } = await openProfil(doc({ weights: [{ d: TODAY, kg: 80 }] }));
  const before = await stored(page);
  const prompts = [];
  let answer = false;
  page.on('dialog', async (d) => { prompts.push([d.type(), d.message()]); await (answer ? d.accept() : d.dismiss()); });
  await page.click('#reset');
  assert.deepEqual(prompts, [['confirm', 'Wirklich alles löschen und neu einrichten?']]);
  assert.deepEqual(await stored(page), before);
  assert.equal(await page.locator('.wiz').count(), 0);

  answer = true;
  await page.click('#reset');
  assert.equal(prompts.length, 2);
  await page.locator('.wiz').waitFor();
  assert.match(await page.locator('.wiz .ph').innerText(), /Schritt 1 von 3/);
  assert.equal(await page.inputValue('#pa'), '30');
  assert.equal(await page.inputValue('#pw'), '80,0');
  const s = await stored(page);
  assert.equal(s.profile, null);
  assert.deepEqual(s.weights, []);
  assert.equal(await storedPageKey(page), 'profil');
  assert.equal(await page.locator('#side button[data-go]:not([disabled])').count(), 0);
  assert.deepEqual(errors, []);
  await context.close();
});
