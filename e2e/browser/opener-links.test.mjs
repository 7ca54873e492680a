// The opener's page script: links that would open a new window, or are clicked with Ctrl or Shift,
// go to "plugin:opener|open_url" when their scheme is http, https, mailto or tel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, BUILD_DIR } from '../lib/browser.mjs';
import { openWith, calls, SCRIPT } from '../lib/init-script.mjs';
import { serveFixtures, page as html } from '../lib/fixture-pages.mjs';

// A function of the bridge's global name, called the way the runtime calls it.
const LINKS = `(${readFileSync(join(BUILD_DIR, 'page-scripts', 'opener_links.js'), 'utf8')}\n)("__QUARN__");\n`;

// The page's own listeners: one that takes over the link "#mine" itself, and one after the opener's
// that notes what arrived and keeps the test page where it is.
const PAGE = html(`
<a id="blank" target="_blank" href="https://example.com/b?x=1#y">blank</a>
<a id="nest" target="_blank" href="https://example.com/n"><span id="nest-in">nested</span></a>
<a id="plain" href="https://example.com/p">plain</a>
<a id="mail" href="mailto:a@example.com">mail</a>
<a id="tel" target="_blank" href="tel:+4930123">tel</a>
<a id="ftp" target="_blank" href="ftp://example.com/f">ftp</a>
<a id="rel" target="_blank" href="/local.html">relative</a>
<a id="noref" target="_blank">no address</a>
<a id="mine" target="_blank" href="https://example.com/mine">mine</a>
<script>
window.__seen = [];
document.getElementById('mine').addEventListener('click', (e) => e.preventDefault());
window.addEventListener('click', (e) => { window.__seen.push([e.target.id, e.defaultPrevented]); e.preventDefault(); });
</script>`);

let server, browser;
before(async () => { server = await serveFixtures({ 'links.html': PAGE }); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

const open = (scripts) => openWith(browser, server, '/links.html', { scripts });

test('new-window links and modified clicks with web, mail and telephone addresses go to the opener', async () => {
  const { context, page, errors } = await open([LINKS]);
  const clicks = [
    ['blank', {}], ['nest-in', {}], ['plain', {}], ['plain', { modifiers: ['Control'] }],
    ['mail', { modifiers: ['Shift'] }], ['mail', {}], ['tel', {}], ['ftp', {}], ['rel', {}], ['noref', {}],
    ['mine', {}], ['blank', { modifiers: ['Alt'] }], ['blank', { modifiers: ['Meta'] }], ['blank', { button: 'right' }],
  ];
  for (const [id, opts] of clicks) await page.click('#' + id, opts);
  const origin = server.url;
  assert.deepEqual((await calls(page)).map(([c, a]) => [c, a.url]), [
    ['plugin:opener|open_url', 'https://example.com/b?x=1#y'],
    ['plugin:opener|open_url', 'https://example.com/n'],
    ['plugin:opener|open_url', 'https://example.com/p'],
    ['plugin:opener|open_url', 'mailto:a@example.com'],
    ['plugin:opener|open_url', 'tel:+4930123'],
    ['plugin:opener|open_url', origin + '/local.html'],
  ]);
  // the page's later listener sees the default prevented exactly for the links the opener took
  assert.deepEqual((await page.evaluate(() => window.__seen)).map(([, p]) => p), [
    true, true, false, true, true, false, true, false, true, false, true, false, false,
  ]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('links that the initialisation script took over are not opened a second time', async () => {
  const { context, page } = await open([SCRIPT, LINKS]);
  await page.click('#blank');
  await page.click('#mail', { modifiers: ['Shift'] });
  assert.deepEqual((await calls(page)).map(([, a]) => a.url), ['https://example.com/b?x=1#y', 'mailto:a@example.com']);
  await context.close();
});
