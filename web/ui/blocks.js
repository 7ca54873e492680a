// Building blocks of the views: segmented controls, chips, the progress ring, the toast and the one
// overlay dialog. They emit structure and classes only; the style sheet gives them their look.
import { $, controls } from './dom.js';
import { ICON } from './icons.js';

// Option values end up in attributes; they are constants of the callers, but a quote in one must
// not be able to end the attribute.
const attr = (v) => String(v).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

// A segmented control. The selected value is compared as text, so a stored 45 marks the option "45".
export function segHTML(id, opts, sel) {
  const s = String(sel);
  const btns = opts.map(([v, label]) =>
    `<button type="button" data-v="${attr(v)}"${String(v) === s ? ' class="on"' : ''}>${label}</button>`);
  return `<div class="seg" id="${attr(id)}">${btns.join('')}</div>`;
}

// Marks the clicked option at once (no redraw) and reports its value as text.
export function bindSeg(id, cb) {
  const el = document.getElementById(id);
  if (!el) return;
  const btns = Array.from(el.querySelectorAll('button'));
  for (const b of btns) {
    b.addEventListener('click', () => {
      for (const o of btns) o.classList.toggle('on', o === b);
      cb(b.dataset.v);
    });
  }
}

// Multi-select chips over an array of selected values.
export function chipsHTML(id, opts, selected) {
  const on = (v) => selected.some((x) => String(x) === String(v));
  const btns = opts.map(([v, label]) =>
    `<button type="button" class="chip${on(v) ? ' on' : ''}" data-v="${attr(v)}">${label}</button>`);
  return `<div class="chips" id="${attr(id)}">${btns.join('')}</div>`;
}

// Toggles values in the caller's array itself, so a form bound to a profile's list edits that list.
export function bindChips(id, arr, cb) {
  const el = document.getElementById(id);
  if (!el) return;
  for (const b of el.querySelectorAll('button')) {
    b.addEventListener('click', () => {
      const v = b.dataset.v;
      const i = arr.findIndex((x) => String(x) === v);
      if (i < 0) arr.push(v);
      else arr.splice(i, 1);
      b.classList.toggle('on', i < 0);
      cb(arr);
    });
  }
}

// A progress ring that starts at the top and runs clockwise; text in its middle is the caller's.
export function ringSVG(frac, over, size = 140) {
  const R = size / 2 - 12;
  const C = 2 * Math.PI * R;
  const f = Math.min(1, Math.max(0, Number(frac) || 0));
  const m = size / 2;
  return `<svg width="${size}" height="${size}" viewBox="0 0 ${size} ${size}">` +
    `<circle cx="${m}" cy="${m}" r="${R}" fill="none" stroke="rgba(255,255,255,.08)" stroke-width="10"/>` +
    `<circle cx="${m}" cy="${m}" r="${R}" fill="none" stroke="${over ? 'var(--red)' : 'var(--purple)'}" ` +
    `stroke-width="10" stroke-linecap="round" stroke-dasharray="${C * f} ${C}" transform="rotate(-90 ${m} ${m})"/>` +
    '</svg>';
}

const TOAST_MS = 2600;

// Shows the markup for 2600 ms; a newer toast replaces the text and restarts the time.
export function toast(html) {
  let t = $('#toast');
  if (!t) {
    t = document.createElement('div');
    t.id = 'toast';
    document.body.appendChild(t);
    void t.offsetWidth; // lay out the hidden state first so the first toast fades in too
  }
  t.innerHTML = html;
  t.classList.add('on');
  clearTimeout(t.hideTimer);
  t.hideTimer = setTimeout(() => t.classList.remove('on'), TOAST_MS);
}

// The open dialog is modal for the keyboard as the backdrop makes it for the mouse: the focus moves
// into it, Tab and Shift+Tab go round its own controls, nothing behind it can take the focus, and
// closing it gives the focus back to where it was.
let opener = null;

// `focus` is the id of the element that takes the focus; without one, the first control does.
export function openOv(html, focus = '') {
  const ov = $('#ov');
  if (ov.hidden) opener = document.activeElement;
  ov.hidden = false;
  ov.innerHTML = html;
  for (const id of ['dx', 'dc']) {
    const b = ov.querySelector('#' + id);
    if (b) b.addEventListener('click', closeOv);
  }
  const first = (focus && document.getElementById(focus)) || controls(ov)[0];
  if (first) first.focus();
}

// Text typed while a mouse button is down on something that takes no text. The web view hands the
// page each mouse event only once the page has answered the one before, but keys at once, so a key
// typed right after a click can reach the pressed button before the click itself does.
let pressed = false;
let early = '';

const takesText = (el) => el instanceof Element && (el.matches('input, textarea, select') || el.isContentEditable);

// The frame every dialog shares, opened in the overlay: the title with the close button, the body,
// and a foot of buttons ("Abbrechen" first unless `cancel` is false) when there are actions.
// `focus` is the id of the field that takes the focus as the dialog opens (else the first control
// does). It takes it at once, within the click that opened the dialog, together with what was typed
// while that click was still on its way, so that keys typed right after the click land in it; a
// delayed focus lets them reach the page behind the dialog instead.
export function openDialog({ title, body, actions = '', cancel = true, focus = '' }) {
  const foot = (cancel ? '<button type="button" class="pill" id="dc">Abbrechen</button>' : '') + actions;
  openOv(`<div class="dlg"><div class="dhd"><div class="d">${title}</div>` +
    `<button type="button" class="ib" id="dx">${ICON.x}</button></div>` +
    `<div class="dbd">${body}</div>${foot ? `<div class="dft">${foot}</div>` : ''}</div>`, focus);
  const field = focus ? document.getElementById(focus) : null;
  if (!field) return;
  if (early) field.value += early;
  early = '';
}

export function closeOv() {
  const ov = $('#ov');
  ov.hidden = true;
  ov.innerHTML = '';
  const back = opener;
  opener = null;
  if (back) giveBack(back);
}

// What makes a control the same one when its view is drawn anew: its id, else its tag with its
// data attributes (the page's handlers find their controls by these), e.g. button[data-meal="frueh"].
function roleOf(el) {
  if (el.id) return '#' + CSS.escape(el.id);
  const data = [...el.attributes].filter((a) => a.name.startsWith('data-'));
  if (!data.length) return '';
  return el.localName + data.map((a) => `[${a.name}="${CSS.escape(a.value)}"]`).join('');
}

// A dialog that saves redraws the page right after it closes, in the same task, so the opener is
// often gone by then: once that code has run, the control of the same role on the new page takes
// the focus, unless the focus went somewhere on purpose meanwhile. Views set aside (aria-hidden)
// hold controls of the same role too but cannot take the focus.
function giveBack(el) {
  const role = roleOf(el);
  if (el.isConnected) el.focus({ preventScroll: true });
  if (!role) return;
  queueMicrotask(() => {
    const at = document.activeElement;
    if (el.isConnected || (at && at !== document.body)) return;
    const same = [...document.querySelectorAll(role)].find((c) => !c.closest('[aria-hidden="true"]'));
    same?.focus({ preventScroll: true });
  });
}

// Tab on the last control of the dialog goes on at the first, Shift+Tab on the first at the last;
// from anywhere outside the dialog both go into it. Between its controls the engine moves the focus
// itself, also through the parts of a date field.
function keepTab(ov, e) {
  const backwards = e.shiftKey;
  const list = controls(ov);
  if (!list.length) {
    e.preventDefault();
    return;
  }
  const first = list[0];
  const last = list[list.length - 1];
  const at = document.activeElement;
  let to = null;
  if (!ov.contains(at)) to = backwards ? last : first;
  else if (!backwards && at === last) to = first;
  else if (backwards && at === first) to = last;
  if (to) {
    e.preventDefault();
    to.focus();
  }
}

// Backdrop and Escape; attached once at the start. Mouse-down rather than click, so that a text
// selection dragged out of the dialog does not close it.
export function bindOverlay() {
  const ov = $('#ov');
  ov.addEventListener('mousedown', (e) => {
    if (e.target === ov) closeOv();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && !ov.hidden) closeOv();
    // WebKitGTK names Shift+Tab (X's ISO_Left_Tab) "Unidentified"; its code is still Tab.
    if ((e.key === 'Tab' || e.code === 'Tab') && !ov.hidden) keepTab(ov, e);
  });
  // The key that closes a dialog (Enter in a field that saves) ends there: its opener has the focus
  // again by then, and would otherwise take the key press that follows as a click and open it anew.
  let openAtKey = false;
  document.addEventListener('keydown', () => { openAtKey = !ov.hidden; }, true);
  document.addEventListener('keydown', (e) => {
    if (openAtKey && ov.hidden) e.preventDefault();
  });
  // Whatever else would move the focus behind the backdrop brings it back into the dialog.
  document.addEventListener('focusin', (e) => {
    if (!ov.hidden && !ov.contains(e.target)) controls(ov)[0]?.focus();
  });
  // Keys typed during a press are kept for a dialog that the press's click opens (see `early`);
  // the click comes in the same task as the release, so the text is dropped right after it.
  document.addEventListener('mousedown', () => { pressed = true; early = ''; }, true);
  document.addEventListener('mouseup', () => setTimeout(() => { pressed = false; early = ''; }), true);
  document.addEventListener('keydown', (e) => {
    if (!pressed || e.key.length !== 1 || e.ctrlKey || e.metaKey || e.altKey || takesText(e.target)) return;
    early += e.key;
    e.preventDefault();
  }, true);
}
