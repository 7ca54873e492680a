// The training page: this calendar week's plan with its progress, the four settings that shape it,
// and the exercise dialog.
import { S, save } from '../model/state.js';
import { dayData, exDone, dayProgress } from '../model/diary.js';
import { esc, todayKey, addDays, parseKey, wdIndex, GOALS, WDS } from '../model/util.js';
import { buildPlan, planFor } from '../engine/plan.js';
import { MUSCLES, HOWTO } from '../engine/exercises.js';
import { figAt } from './figs.js';
import { $, onClickWithin } from '../ui/dom.js';
import { ICON } from '../ui/icons.js';
import { segHTML, bindSeg, toast, openDialog, closeOv } from '../ui/blocks.js';
import { startWorkout } from './workout.js';


const LEVELS = [[1, 'Einsteiger'], [2, 'Fortgeschritten'], [3, 'Profi']];
const DAYS = [[2, '2'], [3, '3'], [4, '4'], [5, '5'], [6, '6']];
const PLACES = [['g', 'Studio'], ['k', 'Zuhause + Hanteln'], ['b', 'Ohne Geräte']];
const MINUTES = [[30, '30 Min.'], [45, '45'], [60, '60'], [90, '90']];

const TIP = 'Tipp auf eine Übung, um zu sehen, wie sie geht. Mit „Starten“ führt dich die App Satz für Satz ' +
  'durchs Training. Vorher 5 Min. aufwärmen, bei Schmerzen abbrechen.';

// The seven date keys of the current calendar week, Monday first.
export function weekKeys() {
  const t = todayKey();
  const mon = addDays(t, -wdIndex(parseKey(t)));
  return Array.from({ length: 7 }, (_, i) => addDays(mon, i));
}

// Today, the rest of the week, then the week's earlier days: the first untrained training day.
export function nextTraining(plan, keys) {
  const ti = keys.indexOf(todayKey());
  for (let n = 0; n < 7; n++) {
    const i = (ti + n) % 7;
    if (!plan[i].rest && !dayData(keys[i]).trained) return i;
  }
  return -1;
}

const goalLabel = (g) => (GOALS.find(([id]) => id === g) || [, ''])[1];

// Sets done of one exercise on a date, never more than planned.
function setsDone(k, x) {
  const s = dayData(k).sets;
  const n = Object.prototype.hasOwnProperty.call(s, x.n) ? Number(s[x.n]) || 0 : 0;
  return Math.min(x.sets, n);
}

const doseText = (x) => (x.cardio ? esc(x.reps) : `${x.sets} × ${esc(x.reps)}`);

function dayBox(pd, k, i, isToday) {
  const d = dayData(k);
  const cls = ['day', isToday ? 'today' : '', d.trained ? 'fin' : ''].filter(Boolean).join(' ');
  let h = `<div class="${cls}"><div class="dn">${WDS[i]}${isToday ? ' · Heute' : ''}</div><div class="dt">${esc(pd.name)}</div>`;
  if (pd.rest) return h + `<div class="small muted">${esc(pd.text)}</div></div>`;
  const pr = dayProgress(k, pd);
  if (d.trained) h += '<div><span class="tag g">Erledigt</span></div>';
  else if (pr.done > 0) h += `<div class="prog"><b>${pr.done}</b> von ${pr.all} Sätzen</div>`;
  h += pd.ex.map((x, j) =>
    `<button type="button" class="exr${exDone(k, x) ? ' done' : ''}" data-d="${i}" data-x="${j}">` +
    `${figAt(x.a, 40)}<div><b>${esc(x.n)}</b><span>${doseText(x)}</span></div></button>`).join('');
  const label = d.trained ? 'Ansehen' : pr.done > 0 ? 'Weiter' : 'Starten';
  h += `<button type="button" class="pill sm dstart${d.trained ? '' : ' pri'}" data-start="${i}">${ICON.play}${label}</button>`;
  return h + '</div>';
}

// The plan and dates of the week the training view shows; there is never more than one.
let week = null;

export function vTraining() {
  const t = S.train;
  const plan = buildPlan();
  const keys = weekKeys();
  const today = todayKey();
  const nx = nextTraining(plan, keys);

  let head = '';
  if (nx >= 0) {
    const label = keys[nx] === today ? 'Heutiges Training starten' : 'Nächstes Training: ' + WDS[nx];
    head += `<button type="button" class="pill pri" id="tnext">${ICON.play}${label}</button>`;
  }
  head += '<button type="button" class="pill" id="tother">Andere Übungen</button>';

  const seg = (label, id, opts, v) => `<div><div class="fl">${label}</div>${segHTML(id, opts, v)}</div>`;
  $('#view').innerHTML =
    '<div class="ph"><div>' +
    `<div class="eb">Ziel: ${esc(goalLabel(S.profile.goal))} · ${esc(t.days)}× pro Woche · ${esc(t.minutes)} Min.</div>` +
    `<h1>Trainingsplan</h1></div><div class="row wrap">${head}</div></div>` +
    '<div class="card" style="margin-bottom:14px"><div class="sets">' +
    seg('Erfahrung', 'tlevel', LEVELS, t.level) +
    seg('Tage pro Woche', 'tdays', DAYS, t.days) +
    seg('Wo trainierst du?', 'tplace', PLACES, t.place) +
    seg('Zeit pro Training', 'tmin', MINUTES, t.minutes) +
    `</div><div class="small muted" style="margin-top:12px">${TIP}</div></div>` +
    `<div class="week">${plan.map((pd, i) => dayBox(pd, keys[i], i, keys[i] === today)).join('')}</div>`;

  const set = (field, conv) => (v) => {
    S.train[field] = conv(v);
    save();
    vTraining();
  };
  bindSeg('tlevel', set('level', (v) => parseInt(v, 10)));
  bindSeg('tdays', set('days', (v) => parseInt(v, 10)));
  bindSeg('tplace', set('place', (v) => v));
  bindSeg('tmin', set('minutes', (v) => parseInt(v, 10)));

  $('#tnext')?.addEventListener('click', () => startWorkout(keys[nx]));
  $('#tother').addEventListener('click', () => {
    const seed = Math.trunc(Number(S.train.seed)) || 0;
    S.train.seed = (((seed + 1 + Math.floor(Math.random() * 5)) % 997) + 997) % 997;
    save();
    vTraining();
    toast('Neue Übungen ausgewählt');
  });
  week = { plan, keys };
}

// One handler for the exercise rows and start buttons of all seven days, attached once at the start
// (a handler on the week's element kept the week, figures and all, alive after each redraw).
export function bindWeek() {
  onClickWithin('#view .week', (el) => {
    const { plan, keys } = week;
    const row = el.closest('.exr');
    if (row) {
      const i = Number(row.dataset.d);
      exDialog(plan[i].ex[Number(row.dataset.x)], keys[i]);
      return;
    }
    const start = el.closest('[data-start]');
    if (start) startWorkout(keys[Number(start.dataset.start)]);
  });
}

// One planned exercise in detail, with its progress on the date k.
export function exDialog(x, k) {
  const done = setsDone(k, x);
  let dose = x.cardio ? esc(x.reps) : `${x.sets} Sätze × ${esc(x.reps)}`;
  if (x.rest) dose += `<br><span class="muted">${esc(x.rest)}</span>`;
  const steps = (HOWTO[x.s] || []).map((s) => `<li>${esc(s)}</li>`).join('');
  openDialog({
    title: 'Übung',
    body: '<div class="exhead">' + figAt(x.a, 150) +
      '<div style="display:flex;flex-direction:column;gap:8px;align-items:flex-start;min-width:0">' +
      `<span class="tag">${esc(MUSCLES[x.s] || '')}</span>` +
      `<h3 class="dh" style="margin:0;font-size:16px">${esc(x.n)}</h3>` +
      `<div class="dose">${dose}</div>` +
      (x.cardio ? '' : `<div class="small muted">${done} von ${x.sets} Sätzen erledigt</div>`) +
      '</div></div>' +
      `<div class="fl" style="margin:0">So geht’s</div><ol class="howto">${steps}</ol>` +
      `<div class="note soft">${esc(x.h)}</div>`,
    actions: `<button type="button" class="pill pri" id="exgo">${ICON.play}Training starten</button>`,
    cancel: false,
  });
  $('#exgo').addEventListener('click', () => {
    const pd = planFor(k);
    const idx = pd && !pd.rest ? pd.ex.findIndex((e) => e.n === x.n) : -1;
    closeOv();
    startWorkout(k, Math.max(0, idx));
  });
}
