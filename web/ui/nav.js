// Navigation state and the one redraw function of the frame.
import { S, PAGE_KEY } from '../model/state.js';
import { storeGet, storeSet } from '../model/storage.js';
import { totals, movedKcal } from '../model/diary.js';
import { fmt, clamp, todayKey } from '../model/util.js';
import { calc } from '../engine/energy.js';
import { $ } from './dom.js';
import { ICON } from './icons.js';
import { page, WK, setPage, setWK } from './view-state.js';
import { drawn, forgetKept, switchView, watchChanges } from './keep.js';
import { syncFigures } from './figrefs.js';

export { page, WK, cur, setPage, setWK, setCur } from './view-state.js';

export const PAGES = [
  ['heute', 'Heute'],
  ['essen', 'Ernährung'],
  ['training', 'Training'],
  ['fortschritt', 'Fortschritt'],
  ['profil', 'Profil'],
];

// The maker's web site, opened by the logo: a build setting, which the page build puts in here
// (web/build-settings.mjs).
export const SITE = QUARN_SITE_ORIGIN;

// View functions by name: the five page ids plus "wizard" and "workout". The modules of the views
// fill it at start (see main.js), so this module never imports a view.
export const VIEWS = {};

const isPage = (p) => PAGES.some(([id]) => id === p);

// A page whose view has not been registered shows an empty area rather than failing.
function emptyView() {
  $('#view').innerHTML = '';
}

export function render() {
  nav();
  drawn(null);
  if (!S.profile) (VIEWS.wizard || emptyView)();
  else if (WK) (VIEWS.workout || emptyView)();
  else {
    (VIEWS[page] || emptyView)();
    drawn(page);
  }
  syncFigures();
}

// Called after changes (a restored backup, the end of a workout): every page is drawn anew.
export function go(p) {
  forgetKept();
  show(p);
}

// A page button: a page the user saw before and whose data did not change comes back as it was.
function show(p) {
  if (!isPage(p)) return;
  const v = $('#view');
  // Scrolled back to the top before its content changes: here, its layout is still clean, so this
  // costs nothing; set after a redraw, it would force the new view's whole layout at once. A view
  // set aside keeps this position, and comes back at the top.
  if (v) v.scrollTop = 0;
  setPage(p);
  setWK(null);
  storeSet(PAGE_KEY, p);
  if (S.profile && v && switchView(p, v)) {
    nav();
    syncFigures();
  } else render();
}

const navClass = (id, cls) => [cls, id === page && !WK ? 'on' : ''].filter(Boolean).join(' ');

// The bars as drawn last: their buttons are only re-marked on a page switch, and the summary is
// replaced only when its text changed, so a switch does not build the icons of ten buttons anew.
let bars = null;

export function nav() {
  const dis = !S.profile;
  const info = dis ? '' : sideInfo();
  const side = $('#side');
  const tabs = $('#mtabs');
  const intact = bars && bars.dis === dis && bars.side === side && bars.tabs === tabs &&
    bars.marks.every(([b]) => b.isConnected) && bars.info.isConnected;
  if (intact) {
    for (const [b, id, cls] of bars.marks) {
      const c = navClass(id, cls);
      if (c) b.className = c;
      else b.removeAttribute('class');
    }
    if (bars.infoHTML !== info) bars.info.innerHTML = info;
    bars.infoHTML = info;
  } else {
    const btn = (id, label, cls) => {
      const c = navClass(id, cls);
      return `<button type="button"${c ? ` class="${c}"` : ''} data-go="${id}"${dis ? ' disabled' : ''}>` +
        `${ICON[id]}${label}</button>`;
    };
    side.innerHTML = '<div class="lbl d">Quarn Fit</div>' +
      PAGES.map(([id, label]) => btn(id, label, 'nav')).join('') +
      `<div class="sideinfo">${info}</div>`;
    tabs.innerHTML = PAGES.map(([id, label]) => btn(id, label, '')).join('');
    const sideButtons = [...side.querySelectorAll(':scope > [data-go]')];
    const tabButtons = [...tabs.querySelectorAll(':scope > [data-go]')];
    bars = {
      dis, side, tabs, info: side.querySelector(':scope > .sideinfo'), infoHTML: info,
      marks: [...sideButtons.map((b, i) => [b, PAGES[i][0], 'nav']), ...tabButtons.map((b, i) => [b, PAGES[i][0], ''])],
    };
  }
  const label = PAGES.find(([id]) => id === page)?.[1] ?? '';
  const crumb = '/ ' + (dis ? 'Einrichten' : WK ? 'Training' : label);
  const c = $('#crumb');
  if (c.textContent !== crumb) c.textContent = crumb;
}

// Today's kcal left, always for the calendar day (not for the day the Today page shows). The
// number counts credited movement, the bar only the base target.
export function sideInfo() {
  const c = calc(S.profile);
  const k = todayKey();
  const eaten = totals(k).k;
  const left = Math.max(0, c.target + (S.credit ? movedKcal(k) : 0) - eaten);
  const pct = c.target > 0 ? clamp((eaten / c.target) * 100, 0, 100) : 0;
  return '<div class="muted small">Heute</div>' +
    `<div class="sib"><b>${fmt(left)}</b> kcal übrig</div>` +
    `<div class="bar"><i style="width:${pct}%"></i></div>`;
}

// Brings back the page chosen last; anything that is not a page id leaves "heute".
export function restorePage() {
  const p = storeGet(PAGE_KEY);
  if (isPage(p)) setPage(p);
}

// Document-wide handlers, attached once; drawing a view never adds a document listener.
export function bindFrame() {
  watchChanges();
  document.addEventListener('click', (e) => {
    const el = e.target instanceof Element ? e.target.closest('[data-go]') : null;
    if (el && !el.disabled && !el.hasAttribute('disabled')) show(el.getAttribute('data-go'));
  });
  const logo = $('#logo');
  if (logo) logo.addEventListener('click', () => window.open(SITE, '_blank', 'noopener'));
}

// A macOS host announces itself by a script message handler named "quarn"; there the native window
// draws its own frame, so the page drops its mock one.
export function markHost() {
  try {
    if (window.webkit.messageHandlers.quarn) document.documentElement.classList.add('mac');
  } catch {
    // No such host.
  }
}
