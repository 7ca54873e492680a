// Many page switches leave nothing of the views they replaced behind: after twenty rounds through
// every page, with changes, a dialog and a workout with a running rest countdown in between, no
// detached figure is reachable (views kept for an unchanged return stay in the document), no
// animation exists outside the shared figure drawings, and no timer of a replaced view runs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveDir, launchBrowser, openApp } from '../lib/browser.mjs';
import { doc } from '../lib/docs.mjs';

const PAGES = ['heute', 'essen', 'training', 'fortschritt', 'profil'];

let server, browser;
before(async () => {
  server = await serveDir();
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); await server?.close(); });

// Interval timers of the page that were started and not yet cleared.
const TRACK_INTERVALS = `
  window.__intervals = new Set();
  const set = window.setInterval;
  const clear = window.clearInterval;
  window.setInterval = (...a) => { const id = set(...a); window.__intervals.add(id); return id; };
  window.clearInterval = (id) => { window.__intervals.delete(id); return clear(id); };
`;

// Every element of the detached trees that JavaScript still reaches, as [local name, class].
async function detachedElements(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('DOM.enable');
  await cdp.send('DOM.getDocument', { depth: -1 });
  const { detachedNodes } = await cdp.send('DOM.getDetachedDomNodes');
  const out = [];
  const walk = (n) => {
    if (n.nodeType === 1) {
      const attrs = n.attributes || [];
      const i = attrs.indexOf('class');
      out.push([n.localName, i >= 0 ? attrs[i + 1] : '']);
    }
    for (const c of n.children || []) walk(c);
  };
  for (const d of detachedNodes) walk(d.treeNode);
  await cdp.detach();
  return out;
}

test('twenty rounds through every page leave no detached figures, animations or timers of replaced views', async () => {
  const { context, page, errors } = await openApp(browser, server, { state: doc(), initScripts: [TRACK_INTERVALS] });
  const go = (p) => page.click(`#side [data-go="${p}"]`);

  await go('training');
  const perWeek = await page.$$eval('#view svg.fig', (els) => els.length);
  assert.ok(perWeek > 0);

  for (let round = 0; round < 20; round++) {
    for (const p of PAGES) {
      await go(p);
      if (p === 'heute') await page.click('#wplus');
      if (p === 'training' && round % 5 === 1) {
        await page.click('#view .week .exr');
        await page.click('#dx');
      }
      if (p === 'training' && round === 10) {
        // A workout whose rest countdown is still running when the side bar leaves it.
        await page.click('#view .week [data-start]');
        await page.click('.setb[data-j="0"]');
        assert.match(await page.textContent('#rest'), /^Pause: /);
      }
    }
  }
  await go('heute');
  // The countdown of the replaced workout stops at its next tick.
  await page.waitForTimeout(1200);

  const live = await page.evaluate(() => ({
    intervals: window.__intervals.size,
    animations: document.querySelectorAll('animate').length,
    shared: document.querySelectorAll('#figdefs animate').length,
    drawings: document.querySelectorAll('#figdefs > defs > g').length,
    figures: document.querySelectorAll('svg.fig').length,
    ownAnimations: document.querySelectorAll('svg.fig animate').length,
  }));
  assert.equal(live.intervals, 0, 'no interval timer runs');
  assert.equal(live.ownAnimations, 0, 'figures carry no animations of their own');
  assert.equal(live.animations, live.shared, 'every animation belongs to a shared drawing');
  assert.ok(live.drawings <= 29, `${live.drawings} shared drawings, at most one per animation`);

  const detached = await detachedElements(context, page);
  const figs = detached.filter(([name, cls]) => name === 'svg' && /\bfig\b/.test(cls)).length;
  assert.equal(figs, 0, `${figs} detached figures reachable`);
  assert.equal(detached.filter(([name]) => name === 'animate').length, 0, 'no detached animation is reachable');
  assert.deepEqual(errors, []);
  await context.close();
});

// An element with an event listener gets a JavaScript wrapper that keeps the element and everything
// below it alive after its view is replaced, until the engine's next full collection, which
// WebKitGTK runs only when its script heap has grown: handlers on large parts of a view (a table
// body, the week of the training plan) made the web process grow by some hundred kilobytes per
// redraw. Handlers of views sit on small elements; larger parts are served by document-wide ones.
test('no element of a view with more than 40 elements below it has an event listener', async () => {
  const { context, page, errors } = await openApp(browser, server, { state: doc() });
  const cdp = await context.newCDPSession(page);
  const LARGE = 40;
  const found = [];
  for (const p of PAGES) {
    await page.click(`#side [data-go="${p}"]`);
    const { result } = await cdp.send('Runtime.evaluate', {
      expression: `[...document.querySelectorAll('#view *')].filter((e) => e.getElementsByTagName('*').length > ${LARGE})`,
    });
    const { result: items } = await cdp.send('Runtime.getProperties', { objectId: result.objectId, ownProperties: true });
    const elements = items.filter((i) => /^\d+$/.test(i.name)).map((i) => i.value);
    assert.ok(elements.length > 0, `${p}: large elements to look at`);
    for (const el of elements) {
      const { listeners } = await cdp.send('DOMDebugger.getEventListeners', { objectId: el.objectId });
      if (listeners.length) found.push(`${p}: ${el.description} (${listeners.map((l) => l.type).join(', ')})`);
    }
  }
  await cdp.detach();
  assert.deepEqual(found, []);
  assert.deepEqual(errors, []);
  await context.close();
});
