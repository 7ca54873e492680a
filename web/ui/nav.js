// Navigation state and the one redraw function of the frame.
import { S, PAGE_KEY, storeGet, storeSet } from '../model/state.js';
import { totals, movedKcal } from '../model/diary.js';
import { fmt, clamp, todayKey } from '../model/util.js';
import { calc } from '../engine/energy.js';
import { $ } from './dom.js';
import { ICON } from './icons.js';
import { page, WK, setPage, setWK } from './view-state.js';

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
  if (!S.profile) (VIEWS.wizard || emptyView)();
  else if (WK) (VIEWS.workout || emptyView)();
  else (VIEWS[page] || emptyView)();
}

export function go(p) {
  if (!isPage(p)) return;
  setPage(p);
  setWK(null);
  storeSet(PAGE_KEY, p);
  render();
  const v = $('#view');
  if (v) v.scrollTop = 0;
}

export function nav() {
  const dis = !S.profile;
  const btn = (id, label, cls) => {
    const on = id === page && !WK;
    const c = [cls, on ? 'on' : ''].filter(Boolean).join(' ');
    return `<button type="button"${c ? ` class="${c}"` : ''} data-go="${id}"${dis ? ' disabled' : ''}>` +
      `${ICON[id]}${label}</button>`;
  };
  $('#side').innerHTML = '<div class="lbl d">Quarn Fit</div>' +
    PAGES.map(([id, label]) => btn(id, label, 'nav')).join('') +
    `<div class="sideinfo">${dis ? '' : sideInfo()}</div>`;
  $('#mtabs').innerHTML = PAGES.map(([id, label]) => btn(id, label, '')).join('');
  const label = PAGES.find(([id]) => id === page)?.[1] ?? '';
  $('#crumb').textContent = '/ ' + (dis ? 'Einrichten' : WK ? 'Training' : label);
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

// Document-wide handlers, attached once; views never add document listeners of their own.
export function bindFrame() {
  document.addEventListener('click', (e) => {
    const el = e.target instanceof Element ? e.target.closest('[data-go]') : null;
    if (el && !el.disabled && !el.hasAttribute('disabled')) go(el.getAttribute('data-go'));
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
