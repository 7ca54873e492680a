// The initialisation script on the built application page: the browser frame goes, the text stays,
// the header word mark becomes the logo that opens the maker's web site.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser } from '../lib/browser.mjs';
import { openWith, calls, SITE } from '../lib/init-script.mjs';
import { doc, TODAY } from '../lib/forms-app.mjs';
import { PAGE_KEY, STORE } from '../lib/store.mjs';

const APP = '/quarn-fit/index.html';
const CLOCK = { time: new Date(`${TODAY}T10:00:00+01:00`) };

let server, browser;
before(async () => { server = await serveDir(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

test('the browser frame is taken away: no back bar, no dots, a square full-width window', async () => {
  const { context, page, errors } = await openWith(browser, server, APP, { clock: CLOCK });
  const look = await page.evaluate(() => {
    const cs = (el) => getComputedStyle(el);
    const app = document.querySelector('.app');
    const box = app.getBoundingClientRect();
    return {
      back: cs(document.querySelector('.back')).display,
      dots: cs(document.querySelector('.top .l')).display,
      bodyPadding: cs(document.body).padding,
      bodyMargin: cs(document.body).margin,
      bodyColour: cs(document.body).backgroundColor,
      bodyImage: cs(document.body).backgroundImage,
      radius: cs(app).borderTopLeftRadius,
      shadow: cs(app).boxShadow,
      left: box.left, top: box.top, width: box.width, height: box.height,
      strip: document.elementFromPoint(innerWidth / 2, innerHeight - 40) === document.body,
      vw: innerWidth, vh: innerHeight,
    };
  });
  assert.equal(look.back, 'none');
  assert.equal(look.dots, 'none');
  assert.equal(look.bodyPadding, '0px');
  assert.equal(look.bodyMargin, '0px');
  assert.equal(look.bodyColour, 'rgb(28, 28, 30)');
  assert.equal(look.bodyImage, 'none');
  assert.equal(look.radius, '0px');
  assert.equal(look.shadow, 'none');
  assert.deepEqual([look.left, look.top, look.width], [0, 0, look.vw]);
  // The window keeps its own height; the 86 px below it are the plain body.
  assert.equal(look.height, look.vh - 86);
  assert.ok(look.strip);
  assert.deepEqual(errors, []);
  await context.close();
});

test('no text of the page is changed', async () => {
  const texts = async (page) => page.evaluate(() => {
    const out = [];
    const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    let t;
    while ((t = w.nextNode())) if (t.nodeValue.trim()) out.push(t.nodeValue);
    return out;
  });
  const plain = await openWith(browser, server, APP, { clock: CLOCK, standIn: false, scripts: [] });
  const fitted = await openWith(browser, server, APP, { clock: CLOCK });
  const a = await texts(plain.page);
  const b = await texts(fitted.page);
  assert.ok(a.some((t) => t.includes('Version 1.0.0')));
  assert.deepEqual(b, a);
  await plain.context.close();
  await fitted.context.close();
});

test('the header word mark becomes the flipping logo; the footer mark stays', async () => {
  const { context, page, errors } = await openWith(browser, server, APP, { clock: CLOCK });
  const logo = await page.evaluate(() => {
    const hbl = document.querySelectorAll('.hbl');
    const word = document.querySelector('.hbl .face.word');
    const mark = document.querySelector('.hbl .face.mark');
    return {
      count: hbl.length,
      inButton: hbl[0].parentElement.id,
      order: [...document.querySelector('.hbl .flip').children].map((e) => e.className),
      wordIsDataImage: word.getAttribute('src').startsWith('data:image'),
      wordHeight: getComputedStyle(word).height,
      markSrc: mark.getAttribute('src'),
      markAlt: mark.getAttribute('alt'),
      markHeight: mark.style.height,
      markDrawn: parseFloat(getComputedStyle(mark).height),
      footerUntouched: !document.querySelector('footer .hbl') && !!document.querySelector('footer > img'),
    };
  });
  // Layout rounds to 1/64 px.
  assert.ok(Math.abs(logo.markDrawn - 10.8) < 0.02, String(logo.markDrawn));
  delete logo.markDrawn;
  assert.deepEqual(logo, {
    count: 1, inButton: 'logo', order: ['face word', 'face mark'], wordIsDataImage: true, wordHeight: '15px',
    markSrc: '/assets/logo-mark-white.png', markAlt: '', markHeight: '10.8px', footerUntouched: true,
  });
  await page.hover('.hbl');
  assert.equal(await page.getAttribute('.hbl', 'class'), 'hbl hb-spin');
  await page.mouse.move(700, 500);
  assert.equal(await page.getAttribute('.hbl', 'class'), 'hbl hb-unspin');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a click on the logo opens the maker\'s web site once, and the page\'s own handler does not run', async () => {
  const { context, page, errors } = await openWith(browser, server, APP, { clock: CLOCK });
  await page.click('.hbl');
  assert.deepEqual(await calls(page), [['plugin:opener|open_url', { url: SITE }]]);
  assert.deepEqual(await page.evaluate(() => window.__opened), []);
  assert.equal(page.url(), server.url + APP);
  assert.deepEqual(errors, []);
  await context.close();
});

// Both take the address from one build setting: the page links to the site's origin, the script
// opens the root address of the same site.
test('the page\'s own logo and the initialisation script name the same site', async () => {
  const { context, page, errors } = await openWith(browser, server, APP, { clock: CLOCK, scripts: [] });
  await page.click('#logo');
  const opened = await page.evaluate(() => window.__opened);
  assert.equal(opened.length, 1);
  assert.equal(new URL(opened[0][0]).href, SITE);
  assert.equal(new URL(SITE).pathname, '/');
  assert.equal(await page.getAttribute('#logo', 'title'), `${opened[0][0]} öffnen`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the backup download link is not intercepted', async () => {
  const { context, page, errors } = await openWith(browser, server, APP, {
    clock: CLOCK, storage: { [STORE]: JSON.stringify(doc()), [PAGE_KEY]: 'profil' },
  });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bkSave')]);
  assert.equal(download.suggestedFilename(), `Quarn Fit Daten ${TODAY}.json`);
  assert.deepEqual(await calls(page), []);
  assert.deepEqual(errors, []);
  await context.close();
});
