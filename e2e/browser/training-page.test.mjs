// The training page: head and next-training button, day boxes, settings, "Andere Übungen", and the
// exercise dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser, storedText, toastText } from '../lib/browser.mjs';
import { THU, WEEK, doc, day, openAt, stored, texts, planOf } from '../lib/week-fixtures.mjs';
import { STORE } from '../lib/store.mjs';

let server, browser;
before(async () => {
  server = await serveDir();
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); await server?.close(); });

const at = (y, m, d) => new Date(y, m - 1, d, 12).getTime();
const trained = (...keys) => Object.fromEntries(keys.map((k) => [k, day({ trained: true, burned: 330 })]));

test('the head names the goal and the next open training, searched from today round the week', async () => {
  const cases = [
    // [clock, trained dates, expected button text or null, weekday of the workout it starts]
    [THU, [], 'Nächstes Training: Fr', 'Freitag, 13. März 2026'],
    [at(2026, 3, 9), [], 'Heutiges Training starten', 'Heute'],
    [at(2026, 3, 13), [WEEK[2]], 'Heutiges Training starten', 'Heute'],
    [at(2026, 3, 14), [WEEK[2], WEEK[4]], 'Nächstes Training: Mo', 'Montag, 9. März 2026'],
    [THU, [WEEK[0], WEEK[2], WEEK[4]], null, null],
  ];
  for (const [time, done, label, eyebrow] of cases) {
    const { context, page, errors } = await openAt(browser, server, {
      time, page: 'training', storage: { [STORE]: doc({ diary: trained(...done) }) },
    });
    assert.equal(await page.textContent('.ph .eb'), 'Ziel: Abnehmen · 3× pro Woche · 45 Min.');
    assert.equal(await page.textContent('.ph h1'), 'Trainingsplan');
    const heads = await texts(page, '.ph .row button');
    assert.deepEqual(heads, label ? [label, 'Andere Übungen'] : ['Andere Übungen'], `${new Date(time)} ${done}`);
    if (label) {
      await page.click('#tnext');
      assert.match(await page.textContent('.ph .eb'), new RegExp('^' + eyebrow + ' · Übung 1 von 5$'));
    }
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('day boxes show today, trained days, progress, rest days and the right start pill', async () => {
  const d0 = doc();
  const plan = planOf(d0);
  const fri = plan[4].ex;
  const diary = {
    [WEEK[0]]: day({ trained: true, burned: 330 }),
    // Friday: the first exercise complete, one set of the second: 4 of 13 sets.
    [WEEK[4]]: day({ sets: { [fri[0].n]: 3, [fri[1].n]: 1 } }),
  };
  const { context, page, errors } = await openAt(browser, server, { page: 'training', storage: { [STORE]: doc({ diary }) } });
  const boxes = await page.$$eval('.week .day', (els) => els.map((e) => ({
    cls: e.className,
    dn: e.querySelector('.dn').textContent,
    dt: e.querySelector('.dt').textContent,
    tag: e.querySelector('.tag')?.textContent ?? null,
    prog: e.querySelector('.prog')?.textContent ?? null,
    rows: [...e.querySelectorAll('.exr')].map((r) => [r.querySelector('b').textContent, r.querySelector('span').textContent, r.classList.contains('done')]),
    pill: e.querySelector('.dstart') ? [e.querySelector('.dstart').textContent, e.querySelector('.dstart').classList.contains('pri')] : null,
    figs: e.querySelectorAll('.exr svg.fig[width="40"]').length,
  })));
  assert.equal(boxes.length, 7);
  assert.deepEqual(boxes.map((b) => b.dn), ['Mo', 'Di', 'Mi', 'Do · Heute', 'Fr', 'Sa', 'So']);
  assert.deepEqual(boxes.map((b) => b.cls), ['day fin', 'day', 'day', 'day today', 'day', 'day', 'day']);
  assert.deepEqual(boxes.map((b) => b.dt), plan.map((p) => p.name));
  assert.equal(boxes[0].tag, 'Erledigt');
  assert.deepEqual(boxes[0].pill, ['Ansehen', false]);
  assert.deepEqual(boxes[2].pill, ['Starten', true]);
  assert.equal(boxes[2].prog, null);
  assert.equal(boxes[4].prog, '4 von 13 Sätzen');
  assert.deepEqual(boxes[4].pill, ['Weiter', true]);
  assert.deepEqual(boxes[4].rows.map((r) => r[2]), [true, false, false, false, false]);
  assert.deepEqual(boxes[4].rows[0].slice(0, 2), [fri[0].n, '3 × 12–15 Wdh.']);
  assert.deepEqual(boxes[4].rows[4].slice(0, 2), [fri[4].n, '15 Min. locker']);
  assert.equal(boxes[4].figs, 5);
  assert.equal(await page.textContent('.week .day:nth-child(2) .small'), '30–45 Min. zügig spazieren gehen');
  assert.equal(boxes[1].pill, null);
  // The trained Monday's pill still opens that day's workout.
  await page.click('.week .day:nth-child(1) .dstart');
  assert.match(await page.textContent('.ph .eb'), /^Montag, 9\. März 2026 · Übung 1 von 5$/);
  assert.deepEqual(errors, []);
  await context.close();
});

test('settings are stored with their types and reshape the week at once; old training marks stay', async () => {
  const { context, page, errors } = await openAt(browser, server, {
    page: 'training', storage: { [STORE]: doc({ diary: trained(WEEK[2]) }) },
  });
  await page.click('#tdays [data-v="2"]');
  let s = await stored(page);
  assert.equal(s.train.days, 2);
  const boxes = await page.$$eval('.week .day', (els) => els.map((e) => [e.className, !!e.querySelector('.dstart')]));
  // Two days train Monday and Thursday; the Wednesday mark stays on what is now a rest day.
  assert.deepEqual(boxes, [['day', true], ['day', false], ['day fin', false], ['day today', true], ['day', false], ['day', false], ['day', false]]);
  assert.equal(await page.textContent('.ph .eb'), 'Ziel: Abnehmen · 2× pro Woche · 45 Min.');
  assert.equal(await texts(page, '#tnext').then((t) => t[0]), 'Heutiges Training starten');

  for (const [seg, v, field, want] of [['tplace', 'b', 'place', 'b'], ['tmin', '60', 'minutes', 60], ['tlevel', '3', 'level', 3]]) {
    await page.click(`#${seg} [data-v="${v}"]`);
    s = await stored(page);
    assert.equal(s.train[field], want);
    assert.equal(await page.getAttribute(`#${seg} .on`, 'data-v'), v, 'the redrawn control shows the new value');
  }
  assert.equal(await page.textContent('.ph .eb'), 'Ziel: Abnehmen · 2× pro Woche · 60 Min.');
  assert.equal(s.diary[WEEK[2]].trained, true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('"Andere Übungen" moves the seed on by 1 to 5, wrapping below 997, and says so', async () => {
  for (const [seed, rnd, want] of [[0, 0, 1], [10, 0.99, 15], [996, 0, 0], [996, 0.99, 4], [993, 0.5, 996]]) {
    const { context, page, errors } = await openAt(browser, server, {
      page: 'training', storage: { [STORE]: doc({ train: { seed } }) },
      initScripts: [`Math.random = () => ${rnd};`],
    });
    const before = await texts(page, '.exr b');
    await page.click('#tother');
    const s = await stored(page);
    assert.equal(s.train.seed, want, `seed ${seed}, random ${rnd}`);
    assert.equal(await toastText(page), 'Neue Übungen ausgewählt');
    const expect = planOf(doc({ train: { seed: want } })).flatMap((p) => (p.rest ? [] : p.ex.map((x) => x.n)));
    assert.deepEqual(await texts(page, '.exr b'), expect);
    assert.equal(before.length, expect.length);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('the exercise dialog shows the exercise with that date\'s progress and starts the workout there', async () => {
  const plan = planOf(doc());
  const fri = plan[4].ex;
  const diary = { [WEEK[4]]: day({ sets: { [fri[1].n]: 5 } }) };
  const { context, page, errors } = await openAt(browser, server, { page: 'training', storage: { [STORE]: doc({ diary }) } });
  // Friday's second exercise: recorded count above the plan is shown as complete.
  await page.click('.week .day:nth-child(5) .exr:nth-of-type(2)');
  assert.equal(await page.isHidden('#ov'), false);
  const dlg = await page.evaluate(() => {
    const o = document.querySelector('#ov');
    return {
      title: o.querySelector('.dhd .d').textContent,
      tag: o.querySelector('.tag').textContent,
      name: o.querySelector('h3').textContent,
      dose: o.querySelector('.dose').innerText,
      done: o.querySelector('.exhead .small')?.textContent ?? null,
      steps: [...o.querySelectorAll('.howto li')].map((l) => l.textContent),
      hint: o.querySelector('.note').textContent,
      fig: o.querySelector('svg.fig').getAttribute('width'),
      label: o.querySelector('.fl').textContent,
      foot: o.querySelector('.dft').textContent,
    };
  });
  assert.deepEqual(dlg, {
    title: 'Übung', tag: 'Brust & Trizeps', name: fri[1].n, dose: '3 Sätze × 12–15 Wdh.\n45–60 s Pause',
    done: '3 von 3 Sätzen erledigt', steps: ['Schulterblätter zusammen.', 'Kontrolliert zur Brust absenken.', 'Kraftvoll wegdrücken, ausatmen.'],
    hint: fri[1].h, fig: '150', label: 'So geht’s', foot: 'Training starten',
  });
  await page.click('#exgo');
  assert.equal(await page.isHidden('#ov'), true);
  assert.equal(await page.textContent('.ph .eb'), 'Freitag, 13. März 2026 · Übung 2 von 5');
  assert.equal(await page.textContent('.woinfo h2'), fri[1].n);

  // The cardio finisher has no sets line; Escape closes the dialog.
  await page.click('#woplan');
  await page.click('.week .day:nth-child(1) .exr:nth-of-type(5)');
  assert.equal(await page.textContent('#ov .dose'), '15 Min. locker');
  assert.equal(await page.$('#ov .exhead .small'), null);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#ov'), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the exercise dialog starts at index 0 when its exercise has left the plan, and not at all on a rest day', async () => {
  const fri = planOf(doc())[4].ex;
  assert.equal(fri[2].n, 'Assistierte Klimmzüge');
  for (const [change, want] of [['#tplace [data-v="b"]', 'Freitag, 13. März 2026 · Übung 1 von 5'], ['#tdays [data-v="2"]', null]]) {
    const { context, page, errors } = await openAt(browser, server, { page: 'training' });
    await page.click('.week .day:nth-child(5) .exr:nth-of-type(3)');
    assert.equal(await page.textContent('#ov h3'), fri[2].n);
    // The plan changes while the dialog is open (the settings lie under the backdrop).
    await page.evaluate((sel) => document.querySelector(sel).click(), change);
    assert.ok(!planOf(await storedText(page))[4].ex?.some((x) => x.n === fri[2].n));
    await page.click('#exgo');
    assert.equal(await page.isHidden('#ov'), true);
    if (want) assert.equal(await page.textContent('.ph .eb'), want);
    else assert.equal(await page.textContent('.ph h1'), 'Trainingsplan');
    assert.deepEqual(errors, []);
    await context.close();
  }
});
