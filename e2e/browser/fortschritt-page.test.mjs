// The progress page: key figures, weight curve, kcal bars, calendar, deleting weights, and the
// weight dialog's ranges and dates.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser, toastText } from '../lib/browser.mjs';
import { WEEK, doc, day, openAt, stored, texts } from '../lib/week-fixtures.mjs';
import { STORE } from '../lib/store.mjs';

let server, browser;
before(async () => {
  server = await serveDir();
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); await server?.close(); });

const TODAY = WEEK[3];
const open = (d) => openAt(browser, server, { page: 'fortschritt', storage: { [STORE]: d } });
const kpis = (page) => page.$$eval('.g4 .kpi', (els) => els.map((e) => ({
  k: e.querySelector('.k').textContent, v: e.querySelector('.v').textContent,
  s: e.querySelector('.s').textContent, c: e.querySelector('.s').style.color,
})));
const eat = (k) => day({ items: [{ id: 'i' + k, meal: 'frueh', n: 'Essen', g: 100, k, p: 0, kh: 0, f: 0 }] });
const weights = (...pairs) => pairs.map(([d, kg]) => ({ d, kg }));

test('an empty document shows start figures, empty charts and the calendar of four weeks', async () => {
  const { context, page, errors } = await open(doc());
  assert.equal(await page.textContent('.ph h1'), 'Fortschritt');
  assert.equal(await page.textContent('.ph .eb'), 'Hier siehst du, ob du deinem Ziel näher kommst – Gewicht, Essen und Training.');
  assert.deepEqual(await kpis(page), [
    { k: 'Gewicht jetzt', v: '80,0 kg', s: 'Start: 80,0 kg', c: '' },
    { k: 'Bis zum Ziel', v: '6,0 kg', s: 'ca. 4. Juni 2026', c: '' },
    { k: 'Training diese Woche', v: '0 / 3', s: 'noch 3 Einheiten', c: '' },
    { k: 'Ø Kalorien (7 Tage)', v: '–', s: 'Ziel 1.900 kcal', c: '' },
  ]);
  assert.deepEqual(await texts(page, '.g2 .ch .t'), ['Gewicht', 'Kalorien pro Tag']);
  assert.deepEqual(await texts(page, '.g2 .ch .tiny'), ['Grüne Linie = Zielgewicht', 'Linie = Tagesziel']);
  assert.equal(await page.textContent('.g2 .card:first-child .empty'), 'Noch kein Gewicht eingetragen.');
  assert.equal(await page.$('.dayrow'), null);
  const bars = await page.$$eval('.g2 .card:last-child rect', (els) => els.map((e) => [e.getAttribute('x'), e.getAttribute('height')]));
  assert.deepEqual(bars, [0, 1, 2, 3, 4, 5, 6].map((i) => [String(i * 100 + 30), '0']));
  const y = Number(await page.getAttribute('.g2 .card:last-child line', 'y1'));
  assert.ok(Math.abs(y - 54.6) < 0.05, `target line at ${y}`);
  assert.deepEqual(await texts(page, '.g2 .card:last-child b'), Array(7).fill('–'));
  // Calendar: header, 28 days from 16 February, today framed, the three later days dimmed.
  const cal = await page.$$eval('.calg > div', (els) => els.map((e) => [e.className, e.textContent, e.title]));
  assert.deepEqual(cal.slice(0, 7).map((c) => c[1]), ['Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa', 'So']);
  const cells = cal.slice(7);
  assert.equal(cells.length, 28);
  assert.deepEqual(cells[0], ['cd', '16', '16.02.']);
  assert.deepEqual(cells[24], ['cd now', '12', '12.03.']);
  assert.deepEqual(cells.slice(25).map((c) => c[0]), ['cd fut', 'cd fut', 'cd fut']);
  assert.equal(cells[27][1], '15');
  assert.deepEqual(errors, []);
  await context.close();
});

test('key figures follow weight, start, goal and forecast', async () => {
  const cases = [
    [{ weight: 80.03 }, [], ['80,0 kg', 'Start: 80,0 kg', 'var(--amber)'], ['6,0 kg', 'ca. 4. Juni 2026']],
    [{ weight: 78.8 }, [], ['78,8 kg', '-1,2 kg seit Start', 'var(--green)'], null],
    [{ weight: 80.05 }, [], ['80,0 kg', '+0,1 kg seit Start', 'var(--amber)'], null],
    [{ goal: 'gain', target: 85, weight: 81, rate: 0.25 }, [], ['81,0 kg', '+1,0 kg seit Start', 'var(--amber)'], ['4,0 kg', 'ca. 2. Juli 2026']],
    [{ goal: 'keep', target: 80 }, [], null, ['–', 'Gewicht halten']],
    [{ weight: 73.9 }, [], null, ['Geschafft', 'Abnehmen']],
    // No start weight: the earliest entry by date stands in.
    [{ startWeight: 0 }, weights(['2026-03-01', 82], ['2026-02-01', 83]), ['80,0 kg', '-3,0 kg seit Start', 'var(--green)'], null],
  ];
  for (const [profile, ws, now, goal] of cases) {
    const { context, page, errors } = await open(doc({ profile, weights: ws }));
    const k = await kpis(page);
    if (now) assert.deepEqual([k[0].v, k[0].s, k[0].c], now, JSON.stringify(profile));
    if (goal) assert.deepEqual([k[1].v, k[1].s], goal, JSON.stringify(profile));
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('trainings of this week count every marked date of Monday to Sunday', async () => {
  const marks = (...ks) => Object.fromEntries(ks.map((k) => [k, day({ trained: true, burned: 330 })]));
  for (const [diary, v, s] of [
    [marks(WEEK[0], WEEK[1], WEEK[2], WEEK[4]), '4 / 3', 'Wochenziel erreicht'],
    [marks(WEEK[0], '2026-03-08'), '1 / 3', 'noch 2 Einheiten'],
    [marks(WEEK[0], WEEK[6]), '2 / 3', 'noch 1 Einheit'],
  ]) {
    const { context, page, errors } = await open(doc({ diary }));
    const k = await kpis(page);
    assert.deepEqual([k[2].v, k[2].s], [v, s]);
    const on = await page.$$eval('.calg .cd.on', (els) => els.map((e) => e.title));
    assert.deepEqual(on, Object.keys(diary).sort().map((d) => `${d.slice(8)}.${d.slice(5, 7)}. · trainiert`));
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('kcal bars scale to the larger of 1.3 × target and the top day; only more than 105 % is amber', async () => {
  const diary = {
    '2026-03-05': eat(5000), // eight days ago: outside the chart and the average
    '2026-03-06': eat(1500),
    [WEEK[1]]: eat(1995),
    [WEEK[2]]: eat(1996),
    [TODAY]: eat(3000),
  };
  const { context, page, errors } = await open(doc({ diary }));
  const card = '.g2 .card:last-child';
  const rects = await page.$$eval(`${card} rect`, (els) => els.map((e) => ({
    y: Number(e.getAttribute('y')), h: Number(e.getAttribute('height')), fill: e.getAttribute('fill'),
  })));
  const norm = 'rgba(180,156,224,.85)';
  const want = [1500, 0, 0, 0, 1995, 1996, 3000].map((kc) => kc / 3000 * 150);
  rects.forEach((r, i) => {
    assert.ok(Math.abs(r.h - want[i]) < 1e-9, `bar ${i}`);
    assert.ok(Math.abs(r.y - (170 - want[i])) < 1e-9);
  });
  assert.deepEqual(rects.map((r) => r.fill), [norm, norm, norm, norm, norm, 'var(--amber)', 'var(--amber)']);
  assert.equal(Number(await page.getAttribute(`${card} line`, 'y1')), 170 - 1900 / 3000 * 150);
  assert.deepEqual(await page.$$eval(`${card} .tiny > div`, (els) => els.map((e) => e.innerText.replace('\n', ' '))),
    ['Fr 1.500', 'Sa –', 'So –', 'Mo –', 'Di 1.995', 'Mi 1.996', 'Do 3.000']);
  assert.equal((await kpis(page))[3].v, '2.123');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the weight curve: one entry explains itself, a flat pair sits midway, a target line joins the bounds, 30 at most', async () => {
  const chart = (page) => page.evaluate(() => {
    const c = document.querySelector('.g2 .card:first-child');
    const svg = c.querySelector('svg:not(.ch svg)');
    return {
      empty: c.querySelector('.empty')?.textContent ?? null,
      box: svg && [svg.getAttribute('viewBox'), svg.getAttribute('height'), svg.getAttribute('preserveAspectRatio')],
      dots: svg ? [...svg.querySelectorAll('circle')].map((e) => [Number(e.getAttribute('cx')), Number(e.getAttribute('cy')), e.textContent]) : [],
      line: svg?.querySelector('line') ? Number(svg.querySelector('line').getAttribute('y1')) : null,
      foot: c.querySelector('.row.tiny') ? [...c.querySelectorAll('.row.tiny span')].map((e) => e.textContent) : null,
      list: [...c.querySelectorAll('.dayrow')].map((e) => e.innerText.replace(/\s+/g, ' ').trim()),
    };
  });
  let r = await open(doc({ weights: weights(['2026-03-01', 80]) }));
  let ch = await chart(r.page);
  assert.equal(ch.empty, 'Ab zwei Tagen mit Gewicht siehst du hier deine Kurve. Ältere Tage kannst du über das Datum nachtragen.');
  assert.deepEqual(ch.list, ['01.03. 80,0 kg']);
  await r.context.close();

  r = await open(doc({ profile: { goal: 'keep' }, weights: weights(['2026-03-08', 80], ['2026-03-01', 80]) }));
  ch = await chart(r.page);
  assert.deepEqual(ch.box, ['0 0 700 190', '180', 'none']);
  assert.deepEqual(ch.dots, [[20, 95, '01.03.: 80,0 kg'], [680, 95, '08.03.: 80,0 kg']]);
  assert.equal(ch.line, null);
  assert.deepEqual(ch.foot, ['01.03.', '08.03.']);
  assert.deepEqual(ch.list, ['08.03. 80,0 kg', '01.03. 80,0 kg']);
  await r.context.close();

  r = await open(doc({ weights: weights(['2026-03-01', 80], ['2026-03-08', 79]) }));
  ch = await chart(r.page);
  // Bounds 73 to 81 include the target of 74.
  assert.equal(ch.line, 170 - (1 / 8) * 150);
  assert.deepEqual(ch.dots.map((d) => d[1]), [170 - (7 / 8) * 150, 170 - (6 / 8) * 150]);
  assert.deepEqual(ch.foot, ['01.03.', '- - Ziel 74,0 kg', '08.03.']);
  await r.context.close();

  const many = Array.from({ length: 31 }, (_, i) => {
    const d = new Date(2026, 1, 1 + i);
    return [`${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`, 90 - i * 0.1];
  });
  r = await open(doc({ weights: weights(...many.slice().reverse()) }));
  ch = await chart(r.page);
  assert.equal(ch.dots.length, 30);
  assert.equal(ch.dots[0][2], '02.02.: 89,9 kg');
  assert.equal(ch.dots[29][2], '03.03.: 87,0 kg');
  assert.deepEqual(ch.list, ['03.03. 87,0 kg', '02.03. 87,1 kg', '01.03. 87,2 kg', '28.02. 87,3 kg']);
  assert.deepEqual(r.errors, []);
  await r.context.close();
});

test('deleting weights: the profile follows the latest remaining entry, and keeps its value when none is left', async () => {
  const { context, page, errors } = await open(doc({ profile: { weight: 79.5 }, weights: weights(['2026-03-08', 79.5], ['2026-03-01', 80.5], ['2026-02-20', 81]) }));
  await page.click('.dayrow:nth-child(2) [data-del]'); // 01.03.
  let s = await stored(page);
  assert.deepEqual(s.weights.map((e) => e.d), ['2026-03-08', '2026-02-20']);
  assert.equal(s.profile.weight, 79.5);
  await page.click('[data-del="2026-03-08"]');
  s = await stored(page);
  assert.equal(s.profile.weight, 81);
  assert.equal((await kpis(page))[0].v, '81,0 kg');
  assert.equal(await page.getAttribute('.dayrow .ib', 'title'), 'Löschen');
  await page.click('[data-del="2026-02-20"]');
  s = await stored(page);
  assert.deepEqual(s.weights, []);
  assert.equal(s.profile.weight, 81);
  assert.equal(await page.textContent('.g2 .card:first-child .empty'), 'Noch kein Gewicht eingetragen.');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the weight dialog refuses weights outside 30 to 350 kg and clears its error on typing', async () => {
  const { context, page, errors } = await open(doc());
  await page.click('#fwadd');
  assert.equal(await page.textContent('#ov .dhd .d'), 'Gewicht eintragen');
  assert.deepEqual(await page.evaluate(() => {
    const k = document.querySelector('#wkg');
    const d = document.querySelector('#wdate');
    return [k.getAttribute('inputmode'), k.placeholder, d.type, d.value, d.max, document.activeElement === k];
  }), ['decimal', 'z. B. 82,4', 'date', TODAY, TODAY, true], 'the weight field has the focus as the dialog opens');
  for (const v of ['', 'abc', '29,9', '350,1', '-80', '0']) {
    await page.fill('#wkg', v);
    await page.click('#wok');
    assert.equal(await page.textContent('#werr'), 'Bitte ein Gewicht zwischen 30 und 350 kg eingeben.', `input ${v}`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'wkg');
    assert.deepEqual((await stored(page)).weights, []);
  }
  await page.type('#wkg', '8');
  assert.equal(await page.textContent('#werr'), '');
  // Cancel stores nothing.
  await page.click('#dc');
  assert.equal(await page.isHidden('#ov'), true);
  assert.deepEqual((await stored(page)).weights, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the weight dialog stores rounded weights by date: future dates become today, a date replaces its entry', async () => {
  const { context, page, errors } = await open(doc({ weights: weights(['2026-03-08', 79]) , profile: { weight: 79 } }));
  const enter = async (kg, date, how = 'click') => {
    await page.click('#fwadd');
    await page.fill('#wkg', kg);
    if (date !== undefined) await page.fill('#wdate', date);
    if (how === 'enter') await page.press('#wkg', 'Enter');
    else await page.click('#wok');
  };
  await enter('82,44');
  let s = await stored(page);
  assert.deepEqual(s.weights.at(-1), { d: TODAY, kg: 82.4 });
  assert.equal(s.profile.weight, 82.4);
  assert.equal(await toastText(page), '82,4 kg eingetragen');
  assert.equal(await page.isHidden('#ov'), true);
  assert.equal((await kpis(page))[0].v, '82,4 kg');

  // The same date again replaces; a future date is moved to today; Enter submits too.
  await enter('350', '2026-04-01', 'enter');
  s = await stored(page);
  assert.deepEqual(s.weights.filter((e) => e.d === TODAY), [{ d: TODAY, kg: 350 }]);
  assert.equal(await toastText(page), '350,0 kg eingetragen');
  // An empty date means today.
  await enter('30', '');
  s = await stored(page);
  assert.deepEqual(s.weights.filter((e) => e.d === TODAY), [{ d: TODAY, kg: 30 }]);
  // A past date before the latest entry leaves the profile at the latest.
  await enter('70,06', '2026-01-15');
  s = await stored(page);
  assert.deepEqual(s.weights.find((e) => e.d === '2026-01-15'), { d: '2026-01-15', kg: 70.1 });
  assert.equal(s.profile.weight, 30);
  assert.equal(s.weights.length, 3);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the weight dialog stores a weight only for a date from 1900-01-01 to today', async () => {
  const { context, page, errors } = await open(doc());
  const partly = async () => {
    await page.fill('#wdate', '');
    await page.focus('#wdate');
    await page.keyboard.type('06');
  };
  // [date field, the date stored (null: refused)]
  const cases = [
    ['0008-12-06', null],
    ['1899-12-31', null],
    [partly, null],
    ['2026-03-13', TODAY],
    ['', TODAY],
    ['1900-01-01', '1900-01-01'],
    [TODAY, TODAY],
  ];
  for (const [date, want] of cases) {
    const name = typeof date === 'string' ? `date "${date}"` : 'a partly filled date';
    const before = (await stored(page)).weights;
    await page.click('#fwadd');
    await page.fill('#wkg', '81,5');
    if (typeof date === 'string') await page.fill('#wdate', date);
    else await date();
    await page.click('#wok');
    const s = await stored(page);
    if (want === null) {
      assert.equal(await page.textContent('#werr'), 'Bitte ein gültiges Datum wählen.', name);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'wdate', name);
      assert.deepEqual(s.weights, before, `${name} stores nothing`);
      await page.keyboard.press('Escape');
    } else {
      assert.equal(await page.isHidden('#ov'), true, name);
      assert.deepEqual(s.weights.filter((e) => e.d === want), [{ d: want, kg: 81.5 }], name);
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});
