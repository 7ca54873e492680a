// The Today page: the dashboard of the day `cur` (suggestions, energy balance, nutrients, water,
// training, activities and meals) and the activity dialog.
import { S } from '../model/state.js';
import { dayData, setDay, totals, movedKcal, addAct, exDone, dayProgress } from '../model/diary.js';
import { esc, fmt, num, r10, clamp, addDays, todayKey, parseKey, longDate, wdIndex, WD, MEALS, ACTIVITIES } from '../model/util.js';
import { calc } from '../engine/energy.js';
import { suggestions, ui } from '../engine/suggest.js';
import { planFor, sessionKcal } from '../engine/plan.js';
import { $, $$ } from '../ui/dom.js';
import { ICON } from '../ui/icons.js';
import { figRef } from '../ui/figrefs.js';
import { ringSVG, toast, openDialog, closeOv } from '../ui/blocks.js';
import { render } from '../ui/nav.js';
import { cur, setCur } from '../ui/view-state.js';
import { actions } from '../ui/actions.js';
import { addDialog } from './food-dialog.js';

const MAX_GLASSES = 30;
const MAX_MINUTES = 600;

const icon = (name) => (Object.prototype.hasOwnProperty.call(ICON, name) ? ICON[name] : ICON.spark);

// "Kniebeuge (Langhantel)" → "Kniebeuge": the tiles are small, the tooltip keeps the full name.
const shortName = (n) => {
  const s = String(n);
  return s.endsWith(')') && s.includes(' (') ? s.slice(0, s.indexOf(' (')) : s;
};

function head(isToday) {
  return '<div class="ph"><div>' +
    `<div class="eb">${esc(longDate(parseKey(cur)))}</div>` +
    `<h1>${isToday ? 'Heute' : WD[wdIndex(parseKey(cur))]}</h1></div>` +
    '<div class="row">' +
    `<button type="button" class="ib" id="hprev" title="Vorheriger Tag">${ICON.l}</button>` +
    (isToday ? '' : '<button type="button" class="pill sm" id="htoday">Heute</button>') +
    `<button type="button" class="ib" id="hnext" title="Nächster Tag">${ICON.r}</button>` +
    '</div></div>';
}

function suggCard(list, isToday) {
  const rows = list.map((s, i) =>
    `<div class="sg"><div class="si">${icon(s.ic)}</div>` +
    `<div class="st"><b>${s.t}</b><div>${s.d}</div></div>` +
    (s.b.length ? '<div class="sb">' + s.b.map(([label], j) =>
      `<button type="button" class="pill sm${j === 0 ? ' pri' : ''}" data-s="${i}" data-b="${j}">${esc(label)}</button>`).join('') + '</div>' : '') +
    '</div>').join('');
  return `<div class="card" style="margin-bottom:14px"><div class="ch">${ICON.spark}` +
    `<span class="t d">Vorschläge für ${isToday ? 'heute' : 'diesen Tag'}</span></div>` +
    `<div class="sugg">${rows}</div></div>`;
}

function balanceCard(c, eaten, moved) {
  const goal = c.target + moved;
  const left = goal - eaten;
  const over = left < 0;
  const kpi = (k, v) => `<div class="kpi"><div class="k">${k}</div><div class="v" style="font-size:14px;margin-top:2px">${v}</div></div>`;
  return `<div class="card"><div class="ch">${ICON.flame}<span class="t d">Tagesbilanz</span></div>` +
    '<div class="ring"><div>' + ringSVG(goal > 0 ? eaten / goal : (eaten > 0 ? 1 : 0), over) +
    `<div class="rc"><b>${fmt(Math.abs(left))}</b><span>${over ? 'kcal drüber' : 'kcal übrig'}</span></div></div>` +
    '<div style="display:flex;flex-direction:column;gap:10px;min-width:0">' +
    kpi('Ziel', `${fmt(c.target)} kcal`) +
    kpi('Gegessen', `${fmt(eaten)} kcal`) +
    kpi('Bewegung', moved !== 0 ? `+ ${fmt(moved)} kcal` : '—') +
    '</div></div></div>';
}

function macroCard(c, t) {
  const bar = (label, eaten, target) => {
    const pct = target > 0 ? Math.min(100, Math.max(0, (eaten / target) * 100)) : 0;
    return `<div><div class="mh"><span>${label}</span><span>${fmt(eaten)} / ${fmt(target)} g</span></div>` +
      `<div class="bar"><i style="width:${pct}%"></i></div></div>`;
  };
  return `<div class="card"><div class="ch">${ICON.bolt}<span class="t d">Nährwerte</span></div><div class="macro">` +
    bar('Eiweiß', t.p, c.prot) + bar('Kohlenhydrate', t.kh, c.carb) + bar('Fett', t.f, c.fat) +
    '</div></div>';
}

function waterCard(c, d) {
  const target = c.water / 250;
  const drunk = clamp(d.water, 0, MAX_GLASSES);
  const n = Math.max(target, drunk);
  let glasses = '';
  for (let i = 1; i <= n; i++) {
    glasses += `<button type="button" class="gl${i <= drunk ? ' on' : ''}" data-gl="${i}" title="${i === 1 ? '1 Glas' : i + ' Gläser'}"></button>`;
  }
  return `<div class="card"><div class="ch">${ICON.drop}<span class="t d">Wasser</span><span class="sp"></span>` +
    `<span class="small">${fmt(drunk * 0.25, 2)} / ${fmt(c.water / 1000, 1)} l</span></div>` +
    `<div class="glasses">${glasses}</div>` +
    '<div class="row"><button type="button" class="pill sm" id="wminus">− Glas</button>' +
    '<button type="button" class="pill sm pri" id="wplus">+ Glas</button></div></div>';
}

function trainingCard(plan, d) {
  const prog = dayProgress(cur, plan);
  let tag;
  if (plan.rest) tag = '<span class="tag n">Ruhetag</span>';
  else if (d.trained) tag = '<span class="tag g">Erledigt</span>';
  else if (prog.done > 0) tag = `<span class="tag">${fmt(prog.done)}/${fmt(prog.all)} Sätze</span>`;
  else tag = '<span class="tag">Geplant</span>';
  let out = `<div class="card"><div class="ch">${ICON.training}<span class="t d">Training</span><span class="sp"></span>${tag}</div>` +
    `<b>${esc(plan.name)}</b>`;
  if (plan.rest) return out + `<div class="small muted" style="margin-top:4px">${esc(plan.text)}</div></div>`;
  out += '<div class="thumbs">' + plan.ex.map((x, i) =>
    `<button type="button" class="th${exDone(cur, x) ? ' done' : ''}" data-x="${i}" title="${esc(x.n)}">` +
    `${figRef(x.a, 52)}<span>${esc(shortName(x.n))}</span></button>`).join('') + '</div>';
  const label = d.trained ? 'Nochmal ansehen' : prog.done > 0 ? 'Weitermachen' : 'Training starten';
  out += `<div class="wrap"><button type="button" class="pill pri" id="tstart">${ICON.play}${label}</button>` +
    `<button type="button" class="lnk" id="tmark">${d.trained ? 'Doch nicht erledigt' : 'Schon erledigt – nur abhaken'}</button></div>`;
  return out + '</div>';
}

function moveCard(plan, d) {
  let rows = '';
  if (d.trained) {
    rows += `<div class="it"><span class="n">${esc(plan.rest ? 'Training' : plan.name)}</span>` +
      `<span class="g">${fmt(S.train.minutes)} Min.</span><span class="kc">${fmt(d.burned)} kcal</span>` +
      '<span class="ib" aria-hidden="true"></span></div>';
  }
  d.acts.forEach((a, i) => {
    rows += `<div class="it"><span class="n">${esc(a.type)}</span><span class="g">${fmt(a.min)} Min.</span>` +
      `<span class="kc">${fmt(a.kcal)} kcal</span>` +
      `<button type="button" class="ib" data-act="${i}" title="Entfernen">${ICON.x}</button></div>`;
  });
  const list = rows ? `<div class="items">${rows}</div>`
    : '<div class="empty">Spazieren, Radfahren, Fußball … alles zählt. Tipp auf + und trag ein, was du gemacht hast.</div>';
  return `<div class="card"><div class="ch">${ICON.run}<span class="t d">Bewegung</span><span class="sp"></span>` +
    `<button type="button" class="ib" id="hact" title="Aktivität hinzufügen">${ICON.plus}</button></div>` +
    list +
    (S.credit ? '<div class="tiny muted" style="margin-top:8px">Verbrannte Kalorien kommen aufs Tagesziel drauf.</div>' : '') +
    '</div>';
}

function mealCard([m, label], d) {
  const rows = [];
  let sum = 0;
  d.items.forEach((it, i) => {
    if (it.meal !== m) return;
    sum += Number(it.k) || 0;
    rows.push(`<div class="it"><span class="n">${esc(it.n)}</span>` +
      `<span class="g">${it.g ? fmt(it.g) + ' g' : ''}</span><span class="kc">${fmt(it.k)} kcal</span>` +
      `<button type="button" class="ib" data-item="${i}" title="Entfernen">${ICON.x}</button></div>`);
  });
  const body = rows.length ? `<div class="items">${rows.join('')}</div>`
    : `<button type="button" class="emptyadd" data-meal="${m}">${ICON.plus}${label} eintragen</button>`;
  return `<div class="card"><div class="ch"><span class="t d">${label}</span><span class="sp"></span>` +
    `<span class="small">${fmt(sum)} kcal</span>` +
    `<button type="button" class="ib" data-meal="${m}" title="Hinzufügen">${ICON.plus}</button></div>${body}</div>`;
}

export function vHeute() {
  const today = todayKey();
  const isToday = cur === today;
  const c = calc(S.profile);
  const d = dayData(cur);
  const t = totals(cur);
  const moved = S.credit ? movedKcal(cur) : 0;
  const plan = planFor(cur);
  // Computed once: a button acts on the list (and the day) that was shown.
  const sugg = suggestions(cur);

  $('#view').innerHTML = head(isToday) + suggCard(sugg, isToday) +
    '<div class="grid g3" style="margin-bottom:14px">' + balanceCard(c, t.k, moved) + macroCard(c, t) + waterCard(c, d) + '</div>' +
    '<div class="grid g2" style="margin-bottom:14px">' + trainingCard(plan, d) + moveCard(plan, d) + '</div>' +
    '<div class="grid g2">' + MEALS.map((m) => mealCard(m, d)).join('') + '</div>';

  const day = (n) => () => { setCur(n === 0 ? todayKey() : addDays(cur, n)); render(); };
  $('#hprev').addEventListener('click', day(-1));
  $('#hnext').addEventListener('click', day(1));
  if ($('#htoday')) $('#htoday').addEventListener('click', day(0));

  for (const b of $$('#view [data-s]')) {
    b.addEventListener('click', () => {
      sugg[+b.dataset.s].b[+b.dataset.b][1]();
      render();
    });
  }

  const setWater = (n) => {
    const rec = dayData(cur);
    rec.water = clamp(n, 0, MAX_GLASSES);
    setDay(cur, rec);
    render();
  };
  for (const g of $$('#view [data-gl]')) {
    g.addEventListener('click', () => {
      const n = +g.dataset.gl;
      setWater(dayData(cur).water === n ? n - 1 : n);
    });
  }
  $('#wminus').addEventListener('click', () => setWater(dayData(cur).water - 1));
  $('#wplus').addEventListener('click', () => setWater(dayData(cur).water + 1));

  if (!plan.rest) {
    for (const b of $$('#view [data-x]')) b.addEventListener('click', () => actions.exDialog(plan.ex[+b.dataset.x], cur));
    $('#tstart').addEventListener('click', () => ui.startWorkout(cur));
    $('#tmark').addEventListener('click', () => {
      const rec = dayData(cur);
      const undo = rec.trained;
      rec.trained = !undo;
      rec.burned = undo ? 0 : sessionKcal();
      setDay(cur, rec);
      render();
      if (!undo) toast('Training abgehakt');
    });
  }

  $('#hact').addEventListener('click', actDialog);
  // Entries are removed by their place in the day's list, which the view was drawn from; ids of
  // entries restored from a file need not be unique.
  for (const b of $$('#view [data-act]')) {
    b.addEventListener('click', () => {
      const rec = dayData(cur);
      rec.acts.splice(+b.dataset.act, 1);
      setDay(cur, rec);
      render();
    });
  }
  for (const b of $$('#view [data-item]')) {
    b.addEventListener('click', () => {
      const rec = dayData(cur);
      rec.items.splice(+b.dataset.item, 1);
      setDay(cur, rec);
      render();
    });
  }
  for (const b of $$('#view [data-meal]')) b.addEventListener('click', () => addDialog(b.dataset.meal));
}

export function actDialog() {
  let type = ACTIVITIES[0][0];
  const chips = ACTIVITIES.map(([n], i) =>
    `<button type="button" class="chip${i === 0 ? ' on' : ''}" data-a="${i}">${esc(n)}</button>`).join('');
  openDialog({
    title: 'Bewegung eintragen',
    body: '<div><span class="fl">Was hast du gemacht?</span>' +
      `<div class="chips" id="achips">${chips}</div></div>` +
      '<div class="row" style="align-items:flex-end"><div style="max-width:160px;flex:1">' +
      '<label class="fl" for="amin">Wie lange? (Minuten)</label>' +
      '<input class="fld" id="amin" inputmode="numeric" value="30" autocomplete="off"></div>' +
      '<div class="small" id="aest" style="padding-bottom:9px"></div></div>',
    actions: '<button type="button" class="pill pri" id="aok">Eintragen</button>',
  });

  const field = $('#amin');
  const estimate = () => {
    const met = ACTIVITIES.find(([n]) => n === type)[1];
    $('#aest').innerHTML = `ca. <b>${fmt(r10((met * S.profile.weight * num(field.value)) / 60))} kcal</b> verbrannt`;
  };
  for (const b of $$('#achips .chip')) {
    b.addEventListener('click', () => {
      type = ACTIVITIES[+b.dataset.a][0];
      for (const o of $$('#achips .chip')) o.classList.toggle('on', o === b);
      estimate();
    });
  }
  field.addEventListener('input', estimate);
  const submit = () => {
    const min = Math.round(num(field.value));
    if (min <= 0 || min > MAX_MINUTES) return;
    addAct(cur, type, min);
    closeOv();
    render();
  };
  field.addEventListener('keydown', (e) => { if (e.key === 'Enter') submit(); });
  $('#aok').addEventListener('click', submit);
  estimate();
}
