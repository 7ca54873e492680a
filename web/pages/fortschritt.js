// The progress page: key figures, the weight curve, the kcal of the last seven days and a four-week
// training calendar; and the weight dialog.
import { S, save } from '../model/state.js';
import { dayData, totals, addWeight } from '../model/diary.js';
import { esc, fmt, num, todayKey, addDays, parseKey, isKey, wdIndex, fmtD, shortDate, GOALS, WDS } from '../model/util.js';
import { calc, forecast } from '../engine/energy.js';
import { buildPlan } from '../engine/plan.js';
import { $ } from '../ui/dom.js';
import { ICON } from '../ui/icons.js';
import { toast, openDialog, closeOv } from '../ui/blocks.js';
import { closeOnPick } from '../ui/date-pick.js';
import { render } from '../ui/nav.js';

const OK_ENTRY = (e) => e && typeof e === 'object' && typeof e.d === 'string' && Number.isFinite(e.kg);

// The weight log by date, oldest first; the stored list stays in entry order.
export function sortedWeights() {
  const list = Array.isArray(S.weights) ? S.weights.filter(OK_ENTRY) : [];
  return list.sort((a, b) => (a.d < b.d ? -1 : a.d > b.d ? 1 : 0));
}

// Float noise of a difference such as 80.05 − 80 must not decide which line shows.
const diff3 = (a, b) => Math.round((a - b) * 1000) / 1000;

const goalLabel = (g) => (GOALS.find(([id]) => id === g) || [, ''])[1];

function kpi(label, value, sub, color) {
  return `<div class="card kpi"><div class="k">${label}</div><div class="v">${value}</div>` +
    `<div class="s"${color ? ` style="color:${color}"` : ''}>${sub}</div></div>`;
}

function weightChart(ws, p, fc) {
  if (ws.length === 0) return '<div class="empty">Noch kein Gewicht eingetragen.</div>';
  if (ws.length === 1) {
    return '<div class="empty">Ab zwei Tagen mit Gewicht siehst du hier deine Kurve. ' +
      'Ältere Tage kannst du über das Datum nachtragen.</div>';
  }
  const pts = ws.slice(-30);
  const n = pts.length;
  const goalLine = fc && !fc.done;
  const vals = pts.map((e) => e.kg);
  if (goalLine) vals.push(p.target);
  const lo = Math.min(...vals) - 1;
  const hi = Math.max(...vals) + 1;
  const y = (w) => 170 - ((w - lo) / (hi - lo)) * 150;
  const xy = pts.map((e, i) => [20 + (i * 660) / (n - 1), y(e.kg)]);
  let svg = '<svg viewBox="0 0 700 190" width="100%" height="180" preserveAspectRatio="none" style="display:block">';
  if (goalLine) {
    const ty = y(p.target);
    svg += `<line x1="0" y1="${ty}" x2="700" y2="${ty}" stroke="var(--green)" stroke-dasharray="5 5" stroke-width="1"/>`;
  }
  svg += `<polyline points="${xy.map(([a, b]) => `${a},${b}`).join(' ')}" fill="none" stroke="var(--purple)" ` +
    'stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round" vector-effect="non-scaling-stroke"/>';
  svg += pts.map((e, i) => `<circle cx="${xy[i][0]}" cy="${xy[i][1]}" r="3.5" fill="#fff">` +
    `<title>${esc(fmtD(e.d))}: ${fmt(e.kg, 1)} kg</title></circle>`).join('');
  svg += '</svg>';
  const mid = goalLine ? `<span style="color:var(--green)">- - Ziel ${fmt(p.target, 1)} kg</span>` : '';
  return svg + '<div class="row tiny muted" style="justify-content:space-between;margin-top:6px">' +
    `<span>${esc(fmtD(pts[0].d))}</span>${mid}<span>${esc(fmtD(pts[n - 1].d))}</span></div>`;
}

function kcalChart(days, target, maxK) {
  const ty = 170 - (target / maxK) * 150;
  let svg = '<svg viewBox="0 0 700 200" width="100%" height="190" preserveAspectRatio="none" style="display:block">' +
    `<line x1="0" y1="${ty}" x2="700" y2="${ty}" stroke="var(--purple)" stroke-dasharray="4 4" stroke-width="1"/>`;
  svg += days.map(({ kcal }, i) => {
    const h = Math.max(0, (kcal / maxK) * 150);
    // Compared in whole numbers so that exactly 105 % never counts as over.
    const over = kcal * 100 > target * 105;
    return `<rect x="${i * 100 + 30}" y="${170 - h}" width="40" height="${h}" rx="6" ` +
      `fill="${over ? 'var(--amber)' : 'rgba(180,156,224,.85)'}"/>`;
  }).join('');
  svg += '</svg>';
  const row = days.map(({ k, kcal }) =>
    `<div>${WDS[wdIndex(parseKey(k))]}<br><b style="color:#fff">${kcal > 0 ? fmt(kcal) : '–'}</b></div>`).join('');
  return svg + '<div class="tiny muted" style="display:grid;grid-template-columns:repeat(7,minmax(0,1fr));' +
    `text-align:center;margin-top:6px">${row}</div>`;
}

function calendar(today, mon) {
  const first = addDays(mon, -21);
  let h = WDS.map((w) => `<div>${w}</div>`).join('');
  for (let i = 0; i < 28; i++) {
    const k = addDays(first, i);
    const on = dayData(k).trained;
    const cls = ['cd', on ? 'on' : '', k === today ? 'now' : '', k > today ? 'fut' : ''].filter(Boolean).join(' ');
    h += `<div class="${cls}" title="${esc(fmtD(k))}${on ? ' · trainiert' : ''}">${parseKey(k).getDate()}</div>`;
  }
  return `<div class="calg">${h}</div>`;
}

export function vFortschritt() {
  const p = S.profile;
  const c = calc(p);
  const fc = forecast(p, new Date());
  const ws = sortedWeights();
  const today = todayKey();
  const mon = addDays(today, -wdIndex(parseKey(today)));

  const days = Array.from({ length: 7 }, (_, i) => {
    const k = addDays(today, i - 6);
    return { k, kcal: totals(k).k };
  });
  const eaten = days.filter((d) => d.kcal > 0);
  const avg = eaten.length ? eaten.reduce((s, d) => s + d.kcal, 0) / eaten.length : 0;

  const start = p.startWeight ? p.startWeight : ws.length ? ws[0].kg : p.weight;
  const change = diff3(p.weight, start);
  const changeLine = Math.abs(change) >= 0.05
    ? `${change > 0 ? '+' : ''}${fmt(change, 1)} kg seit Start`
    : `Start: ${fmt(start, 1)} kg`;
  const changeColor = change < 0 ? 'var(--green)' : change > 0 ? 'var(--amber)' : '';

  let goalValue = '–';
  if (fc && fc.done) goalValue = 'Geschafft';
  else if (fc) goalValue = fmt(fc.diff, 1) + ' kg';
  const goalSub = fc && !fc.done ? 'ca. ' + esc(shortDate(fc.date)) : esc(goalLabel(p.goal));

  const planned = buildPlan().filter((d) => !d.rest).length;
  let done = 0;
  for (let i = 0; i < 7; i++) if (dayData(addDays(mon, i)).trained) done++;
  const left = planned - done;
  const trainSub = done >= planned ? 'Wochenziel erreicht' : `noch ${left} Einheit${left === 1 ? '' : 'en'}`;

  // A restored profile with absurd numbers can give no positive target; the bars then still scale.
  const maxK = Math.max(1.3 * c.target, ...days.map((d) => d.kcal)) || 1;

  const list = ws.slice(-4).reverse().map((e) =>
    `<div class="dayrow"><span class="muted">${esc(fmtD(e.d))}</span><b>${fmt(e.kg, 1)} kg</b>` +
    `<button type="button" class="ib" title="Löschen" data-del="${esc(e.d)}">${ICON.x}</button></div>`).join('');

  $('#view').innerHTML =
    '<div class="ph"><div><div class="eb">Hier siehst du, ob du deinem Ziel näher kommst – Gewicht, Essen und Training.</div>' +
    '<h1>Fortschritt</h1></div>' +
    `<button type="button" class="pill pri" id="fwadd">${ICON.scale}Gewicht eintragen</button></div>` +
    '<div class="grid g4">' +
    kpi('Gewicht jetzt', fmt(p.weight, 1) + ' kg', changeLine, changeColor) +
    kpi('Bis zum Ziel', goalValue, goalSub) +
    kpi('Training diese Woche', `${done} / ${planned}`, trainSub) +
    kpi('Ø Kalorien (7 Tage)', avg > 0 ? fmt(avg) : '–', `Ziel ${fmt(c.target)} kcal`) +
    '</div><div class="grid g2" style="margin-top:14px">' +
    `<div class="card"><div class="ch">${ICON.scale}<span class="t d">Gewicht</span><span class="sp"></span>` +
    '<span class="tiny muted">Grüne Linie = Zielgewicht</span></div>' +
    weightChart(ws, p, fc) + (list ? `<div style="margin-top:10px">${list}</div>` : '') + '</div>' +
    `<div class="card"><div class="ch">${ICON.flame}<span class="t d">Kalorien pro Tag</span><span class="sp"></span>` +
    '<span class="tiny muted">Linie = Tagesziel</span></div>' + kcalChart(days, c.target, maxK) + '</div></div>' +
    `<div class="card" style="margin-top:14px"><div class="ch">${ICON.cal}<span class="t d">Trainings · letzte 4 Wochen</span></div>` +
    calendar(today, mon) +
    '<div class="small muted" style="margin-top:10px">Lila = Training erledigt. Regelmäßigkeit schlägt Perfektion.</div></div>';

  $('#fwadd').addEventListener('click', weightDialog);
  for (const b of $('#view').querySelectorAll('[data-del]')) {
    b.addEventListener('click', () => deleteWeight(b.dataset.del));
  }
}

function deleteWeight(d) {
  S.weights = (Array.isArray(S.weights) ? S.weights : []).filter((e) => !(e && e.d === d));
  const rest = sortedWeights();
  if (rest.length) S.profile.weight = rest[rest.length - 1].kg;
  save();
  render();
}

export function weightDialog() {
  const today = todayKey();
  openDialog({
    title: 'Gewicht eintragen',
    body: '<div class="row wrap" style="align-items:flex-end">' +
      '<div style="flex:1;min-width:140px"><label class="fl" for="wkg">Gewicht (kg)</label>' +
      '<input class="fld" id="wkg" inputmode="decimal" placeholder="z. B. 82,4" autocomplete="off"></div>' +
      `<div><label class="fl" for="wdate">Datum</label><input class="fld" id="wdate" type="date" value="${today}" max="${today}"></div>` +
      '</div><div class="err small" id="werr" style="margin-top:0"></div>' +
      '<div class="small muted">Tipp: morgens nach dem Aufstehen wiegen – dann sind die Werte vergleichbar.</div>',
    actions: '<button type="button" class="pill pri" id="wok">Eintragen</button>',
    focus: 'wkg',
  });

  const kgEl = $('#wkg');
  const dateEl = $('#wdate');
  const err = $('#werr');
  const submit = () => {
    const kg = num(kgEl.value);
    if (!(kg >= 30 && kg <= 350)) {
      err.textContent = 'Bitte ein Gewicht zwischen 30 und 350 kg eingeben.';
      kgEl.focus();
      return;
    }
    const d = weightDate(dateEl.value, dateEl.validity.badInput, todayKey());
    if (!d) {
      err.textContent = 'Bitte ein gültiges Datum wählen.';
      dateEl.focus();
      return;
    }
    addWeight(d, kg);
    closeOv();
    render();
    toast(fmt(Math.round(kg * 10) / 10, 1) + ' kg eingetragen');
  };
  $('#wok').addEventListener('click', submit);
  kgEl.addEventListener('keydown', (e) => { if (e.key === 'Enter') submit(); });
  // A day picked in the date field's calendar is followed by the weight, typed or clicked.
  closeOnPick(dateEl, kgEl);
  for (const el of [kgEl, dateEl]) el.addEventListener('input', () => { err.textContent = ''; });
}

// The date a weight is stored for, from the date field's value: today when the field is empty, today
// for a later date; null for a partly filled field (`bad`) and for anything but a date from
// 1900-01-01 on (the field takes years such as 0008 from a few stray digits).
function weightDate(value, bad, today) {
  if (bad) return null;
  if (value === '') return today;
  if (!isKey(value) || value < '1900-01-01') return null;
  return value > today ? today : value;
}
