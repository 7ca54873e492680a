// Workout mode: where a workout starts, the set buttons, the rest countdown under a fake clock,
// leaving, and finishing with the burned share.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, storedPageKey, toastText } from '../lib/browser.mjs';
import { serveHarness } from '../lib/app-harness.mjs';
import { WEEK, doc, day, openAt, stored, texts, planOf } from '../lib/week-fixtures.mjs';
import { STORE } from '../lib/store.mjs';

let server, browser;
before(async () => {
  server = await serveHarness(`
    import * as wo from './web/pages/workout.js';
    import * as vs from './web/ui/view-state.js';
    import * as nav from './web/ui/nav.js';
    window.__t = { wo, vs, nav };
  `);
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); await server?.close(); });

// Friday, 13 March 2026, noon: a training day (Ganzkörper A) of the three-day plan.
const FRI = new Date(2026, 2, 13, 12).getTime();
const FRI_KEY = WEEK[4];

const state = (page) => page.evaluate(() => {
  const { wo, vs } = window.__t;
  return { WK: vs.WK && { ...vs.WK }, cur: vs.cur, page: vs.page, restT: wo.restT !== null };
});
const head = (page) => page.textContent('.ph .eb');
const rest = (page) => page.evaluate(() => {
  const b = document.querySelector('#rest');
  return b ? { cls: b.className, text: b.textContent } : null;
});
const setBtns = (page) => page.$$eval('.setrow .setb', (els) => els.map((e) => (e.classList.contains('on') ? 'on' : '') + e.textContent));

// Opens the training page and starts today's workout through its day pill.
async function startFriday(d, opts = {}) {
  const r = await openAt(browser, server, { time: FRI, page: 'training', storage: { [STORE]: d }, ...opts });
  await r.page.click('.week .day:nth-child(5) .dstart');
  return r;
}

test('a workout opens at the first open exercise, or the first when all are done; rest days open nothing', async () => {
  const d0 = doc();
  const fri = planOf(d0)[4].ex;
  const all = Object.fromEntries(fri.map((x) => [x.n, x.sets]));
  for (const [sets, want] of [[{}, 1], [{ [fri[0].n]: 3, [fri[1].n]: 1 }, 2], [all, 1]]) {
    const { context, page, errors } = await startFriday(doc({ diary: { [FRI_KEY]: day({ sets }) } }));
    assert.equal(await head(page), `Heute · Übung ${want} von 5`);
    assert.equal(await page.textContent('.ph h1'), 'Ganzkörper A');
    assert.equal(await page.textContent('#crumb'), '/ Training');
    assert.equal(await page.$('#side .nav.on'), null, 'no page is marked while a workout runs');
    assert.deepEqual(errors, []);
    await context.close();
  }
  const { context, page, errors } = await startFriday(d0);
  // Progress bar and overview of an untouched day.
  assert.equal(await page.getAttribute('.bar.big i', 'style'), 'width:0%');
  assert.equal(await page.textContent('.wogrid .ch .small'), '0/13 Sätze');
  assert.deepEqual((await texts(page, '.wol span')), ['0/3 Sätze', '0/3 Sätze', '0/3 Sätze', '0/3 Sätze', '0/1']);
  // A rest day starts nothing; a workout whose day has become a rest day leaves at its next drawing.
  await page.evaluate(() => { window.__t.wo.startWorkout('2026-03-12'); });
  assert.deepEqual((await state(page)).WK, { k: FRI_KEY, i: 0 });
  await page.evaluate(() => { window.__t.vs.setWK({ k: '2026-03-14', i: 2 }); window.__t.nav.render(); });
  assert.equal((await state(page)).WK, null);
  assert.equal(await page.textContent('.ph h1'), 'Trainingsplan');
  assert.deepEqual(errors, []);
  await context.close();
});

test('set buttons mark up to the clicked set or unmark from it, store the count and move on', async () => {
  const d0 = doc();
  const fri = planOf(d0)[4].ex;
  const { context, page, errors } = await startFriday(d0);
  assert.deepEqual(await setBtns(page), ['1', '2', '3']);
  assert.equal(await page.isDisabled('#woprev'), true);
  assert.equal(await page.$('#wofin'), null, 'not offered on the first exercise with sets open');

  // Button 3 of 3 marks all three, completes the exercise and moves on without a countdown.
  await page.click('.setb[data-j="2"]');
  assert.equal((await stored(page)).diary[FRI_KEY].sets[fri[0].n], 3);
  assert.equal(await toastText(page), 'Übung geschafft! Weiter geht’s.');
  assert.equal(await head(page), 'Heute · Übung 2 von 5');
  assert.equal((await rest(page)).text, '');
  assert.equal((await state(page)).restT, false);
  assert.equal(await page.getAttribute('.bar.big i', 'style'), `width:${(3 / 13) * 100}%`);
  assert.deepEqual(await page.$$eval('.wol', (els) => els.map((e) => e.className)), ['wol done', 'wol on', 'wol', 'wol', 'wol']);

  // Back through the overview; button 1 then un-marks everything and drops the entry.
  await page.click('.wol[data-i="0"]');
  assert.deepEqual(await setBtns(page), ['on', 'on', 'on'].map((c) => c + ''));
  await page.click('.setb[data-j="0"]');
  assert.equal(Object.hasOwn((await stored(page)).diary[FRI_KEY]?.sets ?? {}, fri[0].n), false);
  assert.deepEqual(await setBtns(page), ['1', '2', '3']);
  // Button 2 marks two and starts the rest.
  await page.click('.setb[data-j="1"]');
  assert.deepEqual(await setBtns(page), ['on', 'on', '3']);
  assert.match((await rest(page)).text, /^Pause: 0:50/);

  // Last exercise: the cardio finisher shows its check, offers finishing, and starts no countdown.
  await page.click('.wol[data-i="4"]');
  assert.equal(await page.textContent('.woinfo .fl'), 'Erledigt?');
  assert.deepEqual(await page.$$eval('.setb', (els) => els.map((e) => [e.className, !!e.querySelector('svg')])), [['setb', true]]);
  assert.equal(await page.$('#wonext'), null);
  assert.ok(await page.$('#wofin'));
  await page.click('.setb[data-j="0"]');
  assert.equal((await rest(page)).text, '');
  assert.equal((await state(page)).restT, false);
  assert.equal(await head(page), 'Heute · Übung 5 von 5');
  assert.deepEqual(errors, []);
  await context.close();
});

test('completing the last open set of the day stays on the exercise and asks to finish', async () => {
  const d0 = doc();
  const fri = planOf(d0)[4].ex;
  const sets = Object.fromEntries(fri.map((x) => [x.n, x.sets]));
  sets[fri[0].n] = 2;
  const { context, page, errors } = await startFriday(doc({ diary: { [FRI_KEY]: day({ sets }) } }));
  assert.equal(await head(page), 'Heute · Übung 1 von 5');
  await page.click('.setb[data-j="2"]');
  assert.equal(await toastText(page), 'Alle Sätze geschafft – schließ das Training ab!');
  assert.equal(await head(page), 'Heute · Übung 1 von 5');
  assert.ok(await page.$('#wofin'), 'finishing is offered once every set is done');
  assert.equal((await rest(page)).text, '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the rest countdown ticks each second, restarts instead of doubling, ends green, and can be skipped', async () => {
  const { context, page, errors } = await startFriday(doc());
  await page.click('.setb[data-j="0"]');
  assert.deepEqual(await rest(page), { cls: 'restbox', text: 'Pause: 0:50Atme durch, gleich geht’s weiter.Überspringen' });
  await page.clock.runFor(1000);
  assert.match((await rest(page)).text, /^Pause: 0:49/);
  // A second set restarts from the full time; one countdown only, so ten seconds take ten off.
  await page.click('.setb[data-j="1"]');
  assert.match((await rest(page)).text, /^Pause: 0:50/);
  await page.clock.runFor(10_000);
  assert.match((await rest(page)).text, /^Pause: 0:40/);
  await page.clock.runFor(39_000);
  assert.match((await rest(page)).text, /^Pause: 0:01/);
  await page.clock.runFor(1000);
  assert.deepEqual(await rest(page), { cls: 'restbox go', text: 'Nächster Satz!' });
  assert.equal((await state(page)).restT, false);
  await page.clock.runFor(5000);
  assert.deepEqual(await rest(page), { cls: 'restbox go', text: 'Nächster Satz!' });

  // "Überspringen" empties the box and stops the clock work.
  await page.click('.wol[data-i="1"]');
  await page.click('.setb[data-j="0"]');
  await page.click('#rskip');
  assert.deepEqual(await rest(page), { cls: 'restbox', text: '' });
  assert.equal((await state(page)).restT, false);
  // Moving between exercises stops a running countdown.
  await page.click('.setb[data-j="1"]');
  assert.equal((await state(page)).restT, true);
  await page.click('#wonext');
  assert.equal((await state(page)).restT, false);
  assert.equal((await rest(page)).text, '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a two-minute rest starts at 2:00', async () => {
  const { context, page, errors } = await startFriday(doc({ profile: { goal: 'gain', target: 85 } }));
  await page.click('.setb[data-j="0"]');
  assert.match((await rest(page)).text, /^Pause: 2:00/);
  await page.clock.runFor(61_000);
  assert.match((await rest(page)).text, /^Pause: 0:59/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('leaving by the side bar stops the countdown within a second; "Zum Plan" stops it at once', async () => {
  const { context, page, errors } = await startFriday(doc());
  await page.click('.setb[data-j="0"]');
  await page.click('#side [data-go="fortschritt"]');
  let s = await state(page);
  assert.equal(s.WK, null);
  await page.clock.runFor(1000);
  assert.equal((await state(page)).restT, false);
  const doc1 = await stored(page);
  assert.equal(doc1.diary[FRI_KEY].trained, false);
  assert.equal(Object.values(doc1.diary[FRI_KEY].sets)[0], 1, 'the sets so far stay recorded');

  await page.click('#side [data-go="training"]');
  await page.click('.week .day:nth-child(5) .dstart');
  assert.equal(await head(page), 'Heute · Übung 1 von 5', 'the started exercise is still the open one');
  await page.click('.setb[data-j="1"]');
  assert.equal((await state(page)).restT, true);
  await page.click('#woplan');
  s = await state(page);
  assert.deepEqual([s.WK, s.restT, s.page], [null, false, 'training']);
  assert.equal(await storedPageKey(page), 'training');
  assert.equal(await page.textContent('.ph h1'), 'Trainingsplan');
  assert.deepEqual(errors, []);
  await context.close();
});

test('finishing records the burned share, moves the shown date to the workout day and opens the Today page', async () => {
  // "Fitter werden" at 45 minutes: five exercises of three sets and a one-set finisher, 330 kcal.
  const d0 = doc({ profile: { goal: 'fit' } });
  const plan = planOf(d0);
  const cases = [
    // [workout day, sets recorded, burned]
    [FRI_KEY, (ex) => ({ [ex[0].n]: 3, [ex[1].n]: 1 }), 170],
    [FRI_KEY, (ex) => ({ [ex[0].n]: 3, [ex[1].n]: 3, [ex[2].n]: 3 }), 190],
    [WEEK[0], () => ({}), 170],
    [WEEK[2], (ex) => Object.fromEntries(ex.map((x) => [x.n, x.sets])), 330],
  ];
  for (const [k, sets, burned] of cases) {
    const wd = WEEK.indexOf(k);
    const ex = plan[wd].ex;
    assert.equal(ex.reduce((s, x) => s + x.sets, 0), 16);
    const { context, page, errors } = await openAt(browser, server, {
      time: FRI, page: 'training', storage: { [STORE]: doc({ profile: { goal: 'fit' }, diary: { [k]: day({ sets: sets(ex) }) } }) },
    });
    await page.click(`.week .day:nth-child(${wd + 1}) .dstart`);
    await page.click(`.wol[data-i="${ex.length - 1}"]`);
    await page.click('#wofin');
    const s = await state(page);
    assert.deepEqual([s.WK, s.cur, s.page, s.restT], [null, k, 'heute', false], k);
    const d = (await stored(page)).diary[k];
    assert.deepEqual([d.trained, d.burned], [true, burned]);
    assert.equal(await toastText(page), `Stark! Training erledigt – ca. ${burned} kcal verbrannt.`);
    assert.equal(await storedPageKey(page), 'training', 'the remembered page stays');
    assert.equal(await page.textContent('#crumb'), '/ Heute');
    assert.deepEqual(errors, []);
    await context.close();
  }
});
