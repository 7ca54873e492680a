// Layout of the Today and nutrition pages and their dialogs at full and narrow width: nothing runs
// out sideways, the dialogs fit the window, and the table drops its minor columns when narrow.
// Screenshots go to e2e/artifacts for a look by eye.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { serveDir, launchBrowser, ARTIFACTS } from '../lib/browser.mjs';
import { openAt, doc } from '../lib/day-fixture.mjs';

const WED = '2026-03-11T15:30:00Z';
const DOC = doc({
  diary: {
    '2026-03-11': {
      items: [
        { id: 'a', meal: 'frueh', n: 'Haferflocken', g: 60, k: 222, p: 8.1, kh: 35.4, f: 4.2 },
        { id: 'b', meal: 'frueh', n: 'Milch 1,5 %', g: 200, k: 94, p: 6.8, kh: 9.6, f: 3 },
        { id: 'c', meal: 'mittag', n: 'Schnell-Eintrag', g: 0, k: 650, p: 20, kh: 0, f: 0 },
        { id: 'd', meal: 'snack', n: 'Ein sehr langer Name eines eigenen Lebensmittels ohne jede Lücke:Donaudampfschifffahrtsgesellschaftskapitänsmütze', g: 45, k: 180, p: 3, kh: 20, f: 9 },
      ],
      water: 4, acts: [{ id: 'x', type: 'Joggen', min: 30, kcal: 280 }], trained: false, burned: 0, sets: {},
    },
  },
  custom: [{ id: 'c1', n: 'Mamas Linsensuppe', c: 'Eigene', k: 95, p: 6, kh: 12, f: 2, pl: 'Teller', pg: 350 }],
});

let server, browser;
before(async () => {
  server = await serveDir();
  browser = await launchBrowser();
  await mkdir(ARTIFACTS, { recursive: true });
});
after(async () => { await browser?.close(); await server?.close(); });

// Elements of the view or dialog that reach beyond the right edge of their scrolling area.
const overflow = (page) => page.evaluate(() => {
  const out = [];
  for (const box of [document.querySelector('#view'), document.querySelector('#ov:not([hidden]) .dbd')]) {
    if (box && box.scrollWidth > box.clientWidth + 1) out.push(`${box.id || box.className} ${box.scrollWidth} > ${box.clientWidth}`);
  }
  const dlg = document.querySelector('#ov:not([hidden]) .dlg');
  if (dlg && dlg.getBoundingClientRect().right > window.innerWidth) out.push('dialog wider than the window');
  return out;
});

for (const [width, height] of [[1440, 900], [700, 1000]]) {
  test(`Today and nutrition pages with their dialogs at ${width} px`, async () => {
    const shot = (page, name) => page.screenshot({ path: `${ARTIFACTS}/${name}-${width}.png` });
    const { context, page, errors } = await openAt(browser, server, WED, { document: DOC, width, height });
    const steps = [
      ['heute', async () => {}],
      ['heute-lower', () => page.evaluate(() => { document.querySelector('#view').scrollTop = 700; })],
      ['act-dialog', () => page.click('#hact')],
      ['food-dialog', async () => {
        await page.keyboard.press('Escape');
        await page.click('.emptyadd[data-meal="abend"]');
        await page.fill('#q', 'reis 150 g');
        await page.click('#res button >> nth=0');
      }],
      ['food-quick', () => page.click('#mode [data-v="quick"]')],
      ['essen', async () => {
        await page.keyboard.press('Escape');
        await page.click('[data-go="essen"]:visible');
      }],
      ['essen-ideas', () => page.click('#etab [data-v="ideas"]')],
      ['own-food-dialog', async () => {
        await page.click('#efood');
        await page.click('#fsave');
      }],
    ];
    for (const [name, step] of steps) {
      await step();
      await shot(page, name);
      assert.deepEqual(await overflow(page), [], `${name} at ${width} px`);
    }
    await page.keyboard.press('Escape');
    await page.click('#etab [data-v="foods"]');
    const hidden = await page.$$eval('#ftb tr:first-child td.hm', (tds) => tds.map((td) => getComputedStyle(td).display === 'none'));
    assert.deepEqual(hidden, Array(4).fill(width < 760));
    assert.deepEqual(errors, []);
    await context.close();
  });
}
