// The setup wizard in the real executable: a first start with an empty data folder shows it, it is
// completed with the keyboard and the mouse only, the result survives the end of the process in the
// web view's local storage, and the next start with the same data folder goes past the wizard.
//
// Positions are not hard-coded: the wizard's primary button is the only solid white shape of its
// size in the window, so each step's screenshot tells where to click. The text fields are reached
// with Tab, whose order follows the markup, not the layout.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import {
  closeAndExpectExit, colourStats, focusWindow, launch, pressKeys, removeDir, screenshot, sleep, startDisplay,
  typeText, waitFor, xdotool,
} from '../lib/desktop.mjs';
import { centreOf, launchProbed } from '../lib/page-probe.mjs';
import { PAGE_KEY, STORE, storedValue } from '../lib/store.mjs';

const run = promisify(execFile);

// Two screenshots of the same page differ in fewer pixels than this (1 % of 1920 × 1061); the toast
// alone accounts for about 8000. Different pages differ in hundreds of thousands.
const SAME_PAGE = 20000;

let x;
before(async () => { x = await startDisplay(); });
after(async () => { await x?.stop(); });

// Bounding boxes of the solid white areas of at least `minArea` pixels, largest first. Glyphs and
// the logo's letters stay below the threshold; a primary button ("pill pri", white) does not.
async function whiteBoxes(file, minArea = 600) {
  const { stdout } = await run('convert', [
    file, '-fill', 'black', '+opaque', '#FFFFFF',
    '-define', 'connected-components:verbose=true',
    '-define', `connected-components:area-threshold=${minArea}`,
    '-connected-components', '8', 'null:',
  ], { maxBuffer: 16 << 20 });
  const boxes = [];
  for (const line of stdout.split('\n')) {
    const m = line.match(/^\s*\d+:\s+(\d+)x(\d+)\+(\d+)\+(\d+)\s+\S+\s+(\d+)\s+(?:srgb|rgb|gray)\w*\(([^)]*)\)/);
    if (!m) continue;
    const white = m[6].split(',').every((c) => c.trim() === '255' || c.trim() === '100%');
    if (!white) continue;
    const [w, h, left, top, area] = m.slice(1, 6).map(Number);
    boxes.push({ w, h, x: left, y: top, area });
  }
  return boxes.sort((a, b) => b.area - a.area);
}

// The wizard's primary button in a screenshot, or null.
async function primaryButton(file) {
  const [box] = await whiteBoxes(file);
  return box || null;
}

const centre = (b) => [Math.round(b.x + b.w / 2), Math.round(b.y + b.h / 2)];
const sameBox = (a, b) => !!a && !!b && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;

// Pixels that differ between two screenshots of the same size (small fuzz for antialiasing).
async function differingPixels(a, b) {
  try {
    await run('compare', ['-metric', 'AE', '-fuzz', '3%', a, b, 'null:']);
    return 0;
  } catch (e) {
    // compare exits 1 when the images differ and prints the count on stderr.
    const n = Number(String(e.stderr).trim().split(/\s/)[0]);
    if (e.code === 1 && Number.isFinite(n)) return n;
    throw e;
  }
}

// Takes screenshots until the page has painted more than its background colour.
async function paintedShot(win, name) {
  let shot;
  await waitFor(async () => {
    shot = await screenshot(x, win, name);
    return (await colourStats(shot)).distinct > 16;
  }, { timeout: 60000, interval: 250, what: `the page to paint (${name})` });
  return shot;
}

// Clicks the primary button of the page in `from` ({ shot, box }), moves the pointer off the page,
// and waits for a screenshot for which `arrived` ({ shot, box }) holds. While the pointer is still
// over a button its hover colour hides it, so the condition must name what the next page shows.
async function clickPrimary(win, from, name, arrived) {
  await xdotool(x, 'mousemove', '--window', String(win), ...centre(from.box).map(String));
  await sleep(100);
  await xdotool(x, 'click', '1');
  await xdotool(x, 'mousemove', '--window', String(win), '2', '2');
  let next;
  await waitFor(async () => {
    const shot = await screenshot(x, win, name);
    next = { shot, box: await primaryButton(shot) };
    return arrived(next);
  }, { timeout: 30000, interval: 250, what: `the page after the click (${name})` });
  return next;
}

const pad = (n) => String(n).padStart(2, '0');
const dayKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

test('setup wizard: shown on the first start, completed by keyboard and mouse, stored, skipped next time', async (t) => {
  const first = await launch(x);
  const dataHome = first.dataHome;
  let second = null;
  try {
    const win = await first.window();
    const dayBefore = dayKey(new Date());
    let step1;

    await t.test('the first start shows the wizard with its "Weiter" button', async () => {
      const shot = await paintedShot(win, 'wizard-desktop-step1');
      step1 = { shot, box: await primaryButton(shot) };
      const { box } = step1;
      assert.ok(box, `no primary button in ${shot}`);
      // "Weiter" is a short pill in the right half of the window.
      assert.ok(box.w > 40 && box.w < 140 && box.h > 20 && box.h < 50, JSON.stringify(box));
      assert.ok(box.x > 960, JSON.stringify(box));
    });

    await t.test('keyboard input reaches the form fields', async () => {
      // Tab order: the logo, "Mann", "Frau", then age, height and weight (the desktop script hides
      // the page's back link, so it takes no focus).
      await pressKeys(x, win, 'Tab', 'Tab', 'Tab', 'Tab', 'ctrl+a');
      await typeText(x, win, '42');
      await pressKeys(x, win, 'Tab', 'Tab', 'ctrl+a');
      await typeText(x, win, '82,5');
      const shot = await screenshot(x, win, 'wizard-desktop-step1-typed');
      assert.ok(await differingPixels(step1.shot, shot) > 0, `typing changed nothing in ${shot}`);
    });

    let step2;
    await t.test('"Weiter" leads to step 2', async () => {
      // Still "Weiter" (the same width), lower down or higher up with the shorter form.
      step2 = await clickPrimary(win, step1, 'wizard-desktop-step2',
        ({ box }) => box && Math.abs(box.w - step1.box.w) <= 2 && box.y !== step1.box.y);
    });

    let step3;
    await t.test('"Weiter" leads to step 3 and "Plan starten"', async () => {
      // "Plan starten" is wider than "Weiter".
      step3 = await clickPrimary(win, step2, 'wizard-desktop-step3', ({ box }) => box && box.w > step2.box.w + 10);
    });

    let finished;
    await t.test('"Plan starten" leaves the wizard', async () => {
      // The navigation, the crumb and the view all change; the button does not merely lose its hover.
      finished = await clickPrimary(win, step3, 'wizard-desktop-finished',
        async ({ shot }) => (await differingPixels(step3.shot, shot)) > 10 * SAME_PAGE);
    });

    await t.test('closing the window ends the process with status 0 and nothing on stderr', async () => {
      await closeAndExpectExit(x, win, first, { quiet: true, noSignal: true });
    });

    let stored;
    await t.test('the stored state document holds the profile and today\'s weight as entered', async () => {
      const text = await storedValue(dataHome, STORE);
      assert.ok(text, `no "${STORE}" in local storage`);
      stored = JSON.parse(text);
      const today = [dayBefore, dayKey(new Date())];
      const p = stored.profile;
      assert.ok(p, text);
      assert.equal(p.age, 42);
      assert.equal(p.height, 180);
      assert.equal(p.weight, 82.5);
      assert.equal(p.startWeight, 82.5);
      assert.ok(today.includes(p.startDate), p.startDate);
      // Passing step 1 with the goal "lose" sets the target to 92 % of the weight.
      assert.equal(p.goal, 'lose');
      assert.equal(p.target, 76);
      assert.equal(stored.train.level, 1);
      assert.deepEqual(stored.weights, [{ d: p.startDate, kg: 82.5 }]);
      // Finishing opens the Today page without remembering it as the chosen page.
      assert.equal(await storedValue(dataHome, PAGE_KEY), null);
    });

    await t.test('a second start with the same data folder goes past the wizard', async () => {
      second = await launch(x, { dataHome });
      const win2 = await second.window();
      // The page right after finishing, painted afresh: only the toast, if at all, tells them apart.
      let shot = await paintedShot(win2, 'wizard-desktop-second-start');
      await waitFor(async () => {
        shot = await screenshot(x, win2, 'wizard-desktop-second-start');
        return (await differingPixels(finished.shot, shot)) < SAME_PAGE;
      }, { timeout: 30000, interval: 250, what: `the page shown after finishing the wizard (${shot})` });
      assert.ok(await differingPixels(step1.shot, shot) > 10 * SAME_PAGE, `${shot} looks like the wizard`);
      const buttons = await whiteBoxes(shot);
      assert.ok(!buttons.some((b) => sameBox(b, step1.box)), `the wizard's "Weiter" button is back in ${shot}`);
      await closeAndExpectExit(x, win2, second, { quiet: true });
      // Starting again neither lost nor changed the profile.
      assert.deepEqual(JSON.parse(await storedValue(dataHome, STORE)).profile, stored.profile);
    });
  } finally {
    await first.kill();
    await second?.kill();
    await removeDir(dataHome);
  }
});

// [the button, pressed by Enter as a keyboard user does or clicked, the step it leads to, where the
// focus is then: the id of the control or of its group, and its text]
const STEP_FOCUS = [
  ['wnext', 'key', 'Deine Ziele', { id: 'gl', text: 'Abnehmen' }],
  // The plan has no field of its own: the focus waits on the button that finishes.
  ['wnext', 'click', 'Dein Plan', { id: 'wnext', text: 'Plan starten' }],
  ['wback', 'key', 'Deine Ziele', { id: 'gl', text: 'Abnehmen' }],
  ['wback', 'click', 'Bestandsaufnahme', { id: 'sx', text: 'Mann' }],
  ['wnext', 'click', 'Deine Ziele', { id: 'gl', text: 'Abnehmen' }],
  ['wback', 'key', 'Bestandsaufnahme', { id: 'sx', text: 'Mann' }],
];

test('every step of the wizard, reached by "Weiter" or "Zurück", has the focus on its first field', async (t) => {
  const app = await launchProbed(x);
  try {
    await app.probe.loaded();
    const win = await app.window();
    await focusWindow(x, win);
    // Counts the keys the page has had, so that a key is known to have arrived.
    await app.probe.run("window.__keys = 0; document.addEventListener('keydown', () => { window.__keys++; }, true);");
    for (const [button, how, title, expected] of STEP_FOCUS) {
      await t.test(`${how} on #${button} to "${title}"`, async () => {
        if (how === 'key') {
          // The button takes the focus as a user's Tab would give it.
          const seen = await app.probe.run(`document.getElementById('${button}').focus(); return window.__keys;`);
          await xdotool(x, 'key', 'Return');
          await waitFor(() => app.probe.run(`return window.__keys > ${seen}`), { timeout: 20000, interval: 20, what: 'the key' });
        } else {
          const [cx, cy] = await centreOf(app, `#${button}`);
          await xdotool(x, 'mousemove', '--window', win, cx, cy);
          await sleep(100);
          await xdotool(x, 'click', '1');
        }
        await waitFor(() => app.probe.run(`return document.querySelector('#view .wiz h1')?.textContent === '${title}'`),
          { timeout: 20000, interval: 20, what: `the step "${title}"` });
        const focused = await app.probe.run(`const a = document.activeElement;
          return { id: a.closest('[id]')?.id ?? null, text: a.textContent.trim().slice(0, 40) };`);
        assert.deepEqual(focused, expected);
      });
    }
  } finally {
    await app.kill();
    await removeDir(app.dataHome);
  }
});
