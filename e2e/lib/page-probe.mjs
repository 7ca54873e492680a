// The real executable with the page probe preloaded (build/libquarn-page-probe.so): tests and
// benchmarks see when its web view finished loading a document and run scripts in the page, in the
// engine and window the user gets.
//
//   const app = await launchProbed(x);                   // like launch(), plus app.probe
//   await app.probe.loaded();                             // the application page has loaded
//   const n = await app.probe.run('return document.querySelectorAll(".card").length');
//
// Scripts are function bodies; a returned promise is awaited; the value comes back as JSON.
import { connect } from 'node:net';
import { existsSync } from 'node:fs';
import { chown } from 'node:fs/promises';
import { join } from 'node:path';
import { BUILD_DIR, EXE, freshDir, launch, startDisplay, waitFor } from './desktop.mjs';
import { STORE } from './store.mjs';

export const PROBE_LIBRARY = join(BUILD_DIR, 'libquarn-page-probe.so');
export const APP_PAGE = 'quarn://localhost/quarn-fit/index.html';

export async function connectProbe(socketPath, { timeout = 30000 } = {}) {
  // The socket file appears when the probe binds it, a moment before it listens: a refused
  // connection in between is retried.
  const socket = await waitFor(async () => {
    if (!existsSync(socketPath)) return null;
    const s = connect(socketPath);
    try {
      await new Promise((ok, fail) => {
        s.once('connect', ok);
        s.once('error', fail);
      });
      return s;
    } catch (e) {
      s.destroy();
      if (e.code === 'ECONNREFUSED') return null;
      throw e;
    }
  }, { timeout, interval: 5, what: 'the page probe socket' });
  const events = [];
  const pending = new Map();
  const eventWaiters = new Set();
  let buffer = '';
  let nextId = 1;
  socket.setEncoding('utf8');
  socket.on('data', (chunk) => {
    buffer += chunk;
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const message = JSON.parse(buffer.slice(0, nl));
      buffer = buffer.slice(nl + 1);
      if (message.event) {
        events.push(message);
        for (const w of eventWaiters) w();
      } else if (pending.has(message.id)) {
        const { ok, fail } = pending.get(message.id);
        pending.delete(message.id);
        if ('err' in message) {
          const ended = events.filter((e) => e.event === 'web-process-terminated').map((e) => e.reason);
          fail(new Error(`page script failed: ${message.err}${ended.length ? ` (the web process ${ended.join(', then ')})` : ''}`));
        }
        else ok(message.ok);
      }
    }
  });
  socket.on('close', () => {
    for (const { fail } of pending.values()) fail(new Error('the page probe closed'));
    pending.clear();
  });
  socket.on('error', () => {});

  const request = (message) => {
    const id = nextId++;
    return new Promise((ok, fail) => {
      pending.set(id, { ok, fail });
      socket.write(`${JSON.stringify({ id, ...message })}\n`);
    });
  };

  const probe = {
    events,
    // Resolves with the first load-finished event of a URI that passes `test` (a string is the exact URI)
    // and that arrived after `after` events.
    loaded(test = APP_PAGE, { after = 0, timeout = 60000 } = {}) {
      const match = typeof test === 'string' ? (uri) => uri === test : test;
      const find = () => events.slice(after).find((e) => e.event === 'load-finished' && match(e.uri));
      const found = find();
      if (found) return Promise.resolve(found);
      return new Promise((ok, fail) => {
        const timer = setTimeout(() => {
          eventWaiters.delete(check);
          fail(new Error(`timed out waiting for ${typeof test === 'string' ? test : 'a load'} to finish`));
        }, timeout);
        const check = () => {
          const e = find();
          if (!e) return;
          clearTimeout(timer);
          eventWaiters.delete(check);
          ok(e);
        };
        eventWaiters.add(check);
      });
    },
    run(js) {
      return request({ js });
    },
    // What the program's own windows show outside the page: [{ title, texts: [label texts] }] for
    // every visible top-level window (notices above the page, dialogs).
    windowTexts() {
      return request({ gtk: 'texts' });
    },
    close() {
      socket.destroy();
    },
  };
  return probe;
}

// Starts the executable (build/quarn-fit unless `exe` is given) with the probe preloaded; with
// `as` ({ uid, gid }, as root) as that user, through setpriv, whose own process must not take the
// probe: it is preloaded into the executable alone.
export async function launchProbed(x, { as = null, ...options } = {}) {
  const sockets = await freshDir('quarn-probe-');
  const socketPath = join(sockets, 'probe.sock');
  const probeEnv = { LD_PRELOAD: PROBE_LIBRARY, QUARN_PROBE_SOCKET: socketPath };
  let launched = { ...options, env: { ...(options.env || {}), ...probeEnv } };
  if (as) {
    await chown(sockets, as.uid, as.gid);
    launched = {
      ...options,
      exe: 'setpriv',
      args: [`--reuid=${as.uid}`, `--regid=${as.gid}`, '--clear-groups', '--', 'env',
        ...Object.entries(probeEnv).map(([k, v]) => `${k}=${v}`), options.exe || EXE, ...(options.args || [])],
      env: { HOME: options.dataHome, ...(options.env || {}) },
    };
  }
  const app = await launch(x, launched);
  try {
    app.probe = await connectProbe(socketPath);
  } catch (e) {
    await app.kill();
    throw e;
  }
  return app;
}

// The probed application with its page loaded and its window shown, on a display of its own (for a
// test file's before()) or on `display`, which stays up when the application ends. Takes the
// options of launchProbed. Resolves { x, app, win, stop }, stop() ending the application and a
// display of its own.
export async function probedApp({ display = null, ...options } = {}) {
  const x = display || (await startDisplay());
  const stopDisplay = async () => { if (!display) await x.stop(); };
  let app = null;
  try {
    app = await launchProbed(x, options);
    await app.probe.loaded();
    const win = await app.window();
    return { x, app, win, stop: async () => { await app.kill(); await stopDisplay(); } };
  } catch (e) {
    await app?.kill();
    await stopDisplay();
    throw e;
  }
}

// Replaces the stored state document of a running, probed application with `doc` (an object) and
// reloads the page, as a restart with that document would show it. Resolves once it has loaded.
export async function loadDocument(app, doc) {
  const after = app.probe.events.length;
  await app.probe.run(`localStorage.setItem(${JSON.stringify(STORE)}, ${JSON.stringify(JSON.stringify(doc))}); setTimeout(() => location.reload(), 0);`);
  await app.probe.loaded(APP_PAGE, { after });
}

// The centre of the first element matching `sel`, scrolled into view and painted, in window
// coordinates (the web view fills the window, one CSS pixel per pixel): where a person's click goes.
export function centreOf(app, sel) {
  return app.probe.run(`const e = document.querySelector(${JSON.stringify(sel)});
    e.scrollIntoView({ block: 'center' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const r = e.getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`);
}
