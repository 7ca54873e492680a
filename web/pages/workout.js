// Workout mode: one day's plan, exercise by exercise and set by set, with a rest countdown between
// sets; finishing marks the day trained with the kcal burned in proportion to the sets done.
import { dayData, setDay, exDone, dayProgress } from '../model/diary.js';
import { esc, fmt, pad, longDate, parseKey, r10, clamp, todayKey } from '../model/util.js';
import { planFor, restSecs, sessionKcal } from '../engine/plan.js';
import { MUSCLES, HOWTO } from '../engine/exercises.js';
import { figAt } from './figs.js';
import { $ } from '../ui/dom.js';
import { ICON } from '../ui/icons.js';
import { toast } from '../ui/blocks.js';
import { render, go } from '../ui/nav.js';
import { WK, setWK, setCur, setPage } from '../ui/view-state.js';

// The one-second interval of the running rest countdown, or null.
export let restT = null;

function stopRest() {
  if (restT !== null) clearInterval(restT);
  restT = null;
}

const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

function recorded(d, x) {
  return own(d.sets, x.n) ? Number(d.sets[x.n]) || 0 : 0;
}

export function startWorkout(k, i) {
  const pd = planFor(k);
  if (!pd || pd.rest) return;
  let idx;
  if (i !== undefined && i !== null) idx = i;
  else {
    idx = pd.ex.findIndex((x) => !exDone(k, x));
    if (idx < 0) idx = 0;
  }
  stopRest();
  setWK({ k, i: idx });
  render();
  const v = $('#view');
  if (v) v.scrollTop = 0;
}

export function vWorkout() {
  const k = WK.k;
  const pd = planFor(k);
  if (!pd || pd.rest || !pd.ex.length) {
    stopRest();
    setWK(null);
    render();
    return;
  }
  const n = pd.ex.length;
  WK.i = clamp(Math.trunc(Number(WK.i)) || 0, 0, n - 1);
  const i = WK.i;
  const x = pd.ex[i];
  const d = dayData(k);
  const done = Math.min(x.sets, recorded(d, x));
  const pr = dayProgress(k, pd);
  const last = i === n - 1;
  const allDone = pr.all > 0 && pr.done >= pr.all;

  const eb = (k === todayKey() ? 'Heute' : longDate(parseKey(k))) + ` · Übung ${i + 1} von ${n}`;
  let dose = x.cardio ? esc(x.reps) : `${x.sets} Sätze × ${esc(x.reps)}`;
  if (x.rest) dose += ` · <span class="muted">${esc(x.rest)}</span>`;
  const steps = (HOWTO[x.s] || []).map((s) => `<li>${esc(s)}</li>`).join('');
  let setBtns = '';
  for (let j = 0; j < x.sets; j++) {
    const on = j < done;
    setBtns += `<button type="button" class="setb${on ? ' on' : ''}" data-j="${j}">${on || x.cardio ? ICON.check : j + 1}</button>`;
  }
  const list = pd.ex.map((e, j) => {
    const c = Math.min(e.sets, recorded(d, e));
    const cls = ['wol', j === i ? 'on' : '', exDone(k, e) ? 'done' : ''].filter(Boolean).join(' ');
    return `<button type="button" class="${cls}" data-i="${j}">${figAt(e.a, 36)}` +
      `<div><b>${esc(e.n)}</b><span>${c}/${e.sets} ${e.cardio ? '' : 'Sätze'}</span></div>` +
      `${exDone(k, e) ? ICON.check : ''}</button>`;
  }).join('');

  $('#view').innerHTML =
    `<div class="ph"><div><div class="eb">${esc(eb)}</div><h1>${esc(pd.name)}</h1></div>` +
    `<button type="button" class="pill" id="woplan">${ICON.l}Zum Plan</button></div>` +
    `<div class="bar big"><i style="width:${pr.all > 0 ? (pr.done / pr.all) * 100 : 0}%"></i></div>` +
    '<div class="wogrid"><div class="card wocard">' +
    `<div class="wofig">${figAt(x.a, 230)}</div><div class="woinfo">` +
    `<div><span class="tag">${esc(MUSCLES[x.s] || '')}</span></div>` +
    `<h2>${esc(x.n)}</h2><div class="dose">${dose}</div>` +
    `<ol class="howto">${steps}</ol><div class="note soft">${esc(x.h)}</div>` +
    `<div class="fl" style="margin:0">${x.cardio ? 'Erledigt?' : 'Tipp nach jedem Satz auf den Kreis'}</div>` +
    `<div class="setrow">${setBtns}</div><div class="restbox" id="rest"></div>` +
    '<div class="row wrap">' +
    `<button type="button" class="pill" id="woprev"${i === 0 ? ' disabled' : ''}>${ICON.l}Zurück</button>` +
    (last ? '' : `<button type="button" class="pill pri" id="wonext">${ICON.r}Nächste Übung</button>`) +
    (allDone || last ? `<button type="button" class="pill pri" id="wofin">${ICON.check}Training abschließen</button>` : '') +
    '</div></div></div>' +
    `<div class="card"><div class="ch"><span class="t d">Übersicht</span><span class="sp"></span>` +
    `<span class="small muted">${pr.done}/${pr.all} Sätze</span></div><div class="wolist">${list}</div></div></div>`;

  const move = (to) => {
    WK.i = to;
    stopRest();
    render();
  };
  $('#woplan').addEventListener('click', () => {
    setWK(null);
    stopRest();
    go('training');
  });
  $('#woprev').addEventListener('click', () => { if (WK.i > 0) move(WK.i - 1); });
  $('#wonext')?.addEventListener('click', () => move(WK.i + 1));
  $('#wofin')?.addEventListener('click', finishWorkout);
  for (const b of $('#view').querySelectorAll('.wol')) b.addEventListener('click', () => move(Number(b.dataset.i)));
  for (const b of $('#view').querySelectorAll('.setb')) b.addEventListener('click', () => setClick(k, x, Number(b.dataset.j)));
}

// Set button j: a done set un-marks itself and every later one, an open one marks itself and every
// earlier one.
function setClick(k, x, j) {
  const d = dayData(k);
  const count = Math.min(x.sets, recorded(d, x));
  const next = j < count ? j : j + 1;
  if (next === 0) delete d.sets[x.n];
  else d.sets[x.n] = next;
  setDay(k, d);
  stopRest();
  const rose = next > count;
  const sec = restSecs(x);
  if (rose && next < x.sets && sec > 0) {
    render();
    runRest(sec);
  } else if (rose && next >= x.sets) {
    const pd = planFor(k);
    const pr = dayProgress(k, pd);
    if (pr.done >= pr.all) {
      render();
      toast('Alle Sätze geschafft – schließ das Training ab!');
    } else if (WK.i < pd.ex.length - 1) {
      toast('Übung geschafft! Weiter geht’s.');
      WK.i += 1;
      render();
    } else {
      render();
    }
  } else {
    render();
  }
}

function restHTML(left) {
  return `${ICON.timer}<div style="flex:1"><b>Pause: ${Math.floor(left / 60)}:${pad(left % 60)}</b>` +
    '<div class="small muted">Atme durch, gleich geht’s weiter.</div></div>' +
    '<button type="button" class="pill sm" id="rskip">Überspringen</button>';
}

export function runRest(sec) {
  const box = $('#rest');
  if (!box) return;
  stopRest();
  let left = sec;
  const draw = () => {
    box.innerHTML = restHTML(left);
    box.querySelector('#rskip').addEventListener('click', () => {
      stopRest();
      box.innerHTML = '';
    });
  };
  draw();
  const t = setInterval(() => {
    left -= 1;
    // A redraw or another page has replaced the box: this countdown has nothing left to show.
    if (!box.isConnected) {
      clearInterval(t);
      if (restT === t) restT = null;
      return;
    }
    if (left <= 0) {
      stopRest();
      box.className = 'restbox go';
      box.innerHTML = `${ICON.play}<b>Nächster Satz!</b>`;
      return;
    }
    draw();
  }, 1000);
  restT = t;
}

export function finishWorkout() {
  const k = WK.k;
  const pr = dayProgress(k, planFor(k));
  const share = pr.all > 0 ? Math.max(0.5, pr.done / pr.all) : 1;
  const d = dayData(k);
  d.trained = true;
  d.burned = r10(sessionKcal() * share);
  setDay(k, d);
  stopRest();
  setWK(null);
  setCur(k);
  setPage('heute');
  render();
  toast('Stark! Training erledigt – ca. ' + fmt(d.burned) + ' kcal verbrannt.');
}
