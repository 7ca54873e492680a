// The nutrition page: the table of every food the user can log (own foods first) with search and
// category filter, the meal ideas, and the dialog that creates an own food.
import { S, save } from '../model/state.js';
import { totals, movedKcal, defaultMeal } from '../model/diary.js';
import { esc, fmt, num, uid, todayKey, parseKey, longDate, MEALS } from '../model/util.js';
import { calc } from '../engine/energy.js';
import { FOODS, allFoods } from '../engine/foods.js';
import { IDEAS, ideaKcal, ideaText, applyIdea } from '../engine/ideas.js';
import { $, $$, onClickWithin } from '../ui/dom.js';
import { ICON, iconRef } from '../ui/icons.js';
import { segHTML, bindSeg, toast, openDialog, closeOv } from '../ui/blocks.js';
import { render } from '../ui/nav.js';
import { cur } from '../ui/view-state.js';
import { addDialog } from './food-dialog.js';

// Search text (as typed), category filter and tab; memory only, kept while the page is left.
export let foodQ = '';
export let foodCat = 'Alle';
export let eTab = 'foods';

export const CATEGORIES = ['Alle', 'Eigene', ...new Set(FOODS.map((f) => f.c))];

// The rows of the table: every food with its place in allFoods(), so that an own food's place is
// also its place in S.custom.
function rows() {
  const q = foodQ.toLowerCase();
  return allFoods()
    .map((f, ix) => ({ f, ix }))
    .filter(({ f }) => (foodCat === 'Alle' || (foodCat === 'Eigene' ? f.mine : f.c === foodCat)))
    .filter(({ f }) => !q || String(f.n ?? '').toLowerCase().includes(q));
}

const grams = (g) => fmt(g, Number(g) % 1 ? 1 : 0);

function tableRows() {
  const list = rows();
  if (!list.length) return '<tr><td colspan="7" class="muted">Nichts gefunden.</td></tr>';
  return list.map(({ f, ix }) =>
    `<tr class="pick" data-ix="${ix}">` +
    `<td>${esc(f.n)}${f.mine ? ' <span class="tag n">Eigenes</span>' : ''}</td>` +
    `<td class="num">${fmt(f.k)}</td>` +
    `<td class="num hm">${fmt(f.p, 1)} g</td><td class="num hm">${fmt(f.kh, 1)} g</td><td class="num hm">${fmt(f.f, 1)} g</td>` +
    `<td class="hm">${f.pl ? `${esc(f.pl)} · ${grams(f.pg)} g` : ''}</td>` +
    '<td class="num">' + (f.mine
      ? `<button type="button" class="ib" data-del="${ix}" title="Löschen">${iconRef('x')}</button>`
      : `<span class="addic">${iconRef('plus')}</span>`) + '</td></tr>').join('');
}

// One handler for the rows of every food table the page draws, attached once at the start (a handler
// on the table body kept some hundred kilobytes per redraw of this page alive). The rows were drawn
// from allFoods() as it is now: every change of the own foods redraws them.
export function bindFoodTable() {
  onClickWithin('#view #ftb', (el) => {
    const del = el.closest('[data-del]');
    if (del) {
      S.custom.splice(+del.dataset.del, 1);
      save();
      drawRows();
      return;
    }
    const tr = el.closest('tr[data-ix]');
    if (tr) addDialog(defaultMeal(), allFoods()[+tr.dataset.ix]);
  });
}

function drawRows() {
  $('#ftb').innerHTML = tableRows();
}

function foodsTab() {
  const chips = CATEGORIES.map((c) =>
    `<button type="button" class="chip${c === foodCat ? ' on' : ''}" data-c="${esc(c)}">${esc(c)}</button>`).join('');
  return '<div class="card" style="margin-bottom:14px;display:flex;flex-direction:column;gap:10px">' +
    `<input class="fld" id="fq" placeholder="Lebensmittel suchen …" autocomplete="off" value="${esc(foodQ)}">` +
    `<div class="chips" id="fcat">${chips}</div>` +
    '<div class="tiny muted">Tipp auf ein Lebensmittel, um es einzutragen. Werte pro 100 g.</div></div>' +
    '<div class="card"><table class="tbl"><thead><tr><th>Lebensmittel</th><th class="num">kcal</th>' +
    '<th class="num hm">Eiweiß</th><th class="num hm">KH</th><th class="num hm">Fett</th><th class="hm">Portion</th><th></th>' +
    `</tr></thead><tbody id="ftb">${tableRows()}</tbody></table></div>`;
}

function ideasTab() {
  return MEALS.map(([m, label]) =>
    `<div class="ch"><span class="t d">${label}</span></div><div class="ideas">` +
    IDEAS.map((x, i) => {
      if (x.m !== m) return '';
      const c = ideaKcal(x, 1);
      return `<div class="idea"><b>${esc(x.n)}</b><div class="small muted">${ideaText(x, 1)}</div>` +
        `<div class="row"><span class="small"><b>${fmt(c.k)}</b> kcal · ${fmt(c.p)} g Eiweiß</span><span class="sp"></span>` +
        `<button type="button" class="pill sm pri" data-idea="${i}">Übernehmen</button></div></div>`;
    }).join('') + '</div>').join('');
}

export function vEssen() {
  const c = calc(S.profile);
  const goal = c.target + (S.credit ? movedKcal(cur) : 0);
  const left = Math.max(0, goal - totals(cur).k);
  const day = cur === todayKey() ? 'heute' : longDate(parseKey(cur));
  $('#view').innerHTML = '<div class="ph"><div>' +
    `<div class="eb">Eintragen für ${esc(day)} · noch ${fmt(left)} kcal übrig</div><h1>Ernährung</h1></div>` +
    '<div class="row">' + segHTML('etab', [['foods', 'Lebensmittel'], ['ideas', 'Mahlzeit-Ideen']], eTab) +
    '<button type="button" class="pill" id="efood">Eigenes Lebensmittel</button></div></div>' +
    (eTab === 'ideas' ? ideasTab() : foodsTab());

  bindSeg('etab', (v) => {
    eTab = v === 'ideas' ? 'ideas' : 'foods';
    vEssen();
  });
  $('#efood').addEventListener('click', foodDialog);

  if (eTab === 'ideas') {
    for (const b of $$('#view [data-idea]')) {
      b.addEventListener('click', () => {
        const x = IDEAS[+b.dataset.idea];
        applyIdea(cur, x.m, x, 1);
        toast(`${esc(x.n)} eingetragen`);
        render();
      });
    }
    return;
  }
  const fq = $('#fq');
  fq.addEventListener('input', () => {
    foodQ = fq.value;
    drawRows();
  });
  for (const b of $$('#fcat .chip')) {
    b.addEventListener('click', () => {
      foodCat = CATEGORIES.find((c) => c === b.dataset.c) || 'Alle';
      vEssen();
    });
  }
}

export function foodDialog() {
  const field = (id, label, attrs) =>
    `<div><label class="fl" for="${id}">${label}</label><input class="fld" id="${id}" autocomplete="off" ${attrs}></div>`;
  openDialog({
    title: 'Eigenes Lebensmittel',
    body: field('fn', 'Name', 'placeholder="z. B. Mamas Linsensuppe"') +
      '<div class="small muted">Nährwerte pro 100 g – stehen auf jeder Verpackung.</div>' +
      '<div class="grid g2 tight">' +
      field('fk', 'Kalorien (kcal)', 'inputmode="decimal"') +
      field('fp', 'Eiweiß (g)', 'inputmode="decimal"') +
      field('fkh', 'Kohlenhydrate (g)', 'inputmode="decimal"') +
      field('ff', 'Fett (g)', 'inputmode="decimal"') +
      field('fpl', 'Portion heißt', 'inputmode="text" placeholder="Portion"') +
      field('fpg', 'Portion wiegt (g)', 'inputmode="decimal" placeholder="100"') +
      '</div><div class="err small" id="ferr" style="margin-top:0"></div>',
    actions: '<button type="button" class="pill pri" id="fsave">Speichern</button>',
    focus: 'fn',
  });

  const val = (id) => $('#' + id).value;
  $('#fsave').addEventListener('click', () => {
    const n = val('fn').trim();
    const k = num(val('fk'));
    if (!n || !(k > 0)) {
      $('#ferr').textContent = 'Bitte Name und Kalorien angeben.';
      return;
    }
    const pg = num(val('fpg'));
    const food = {
      id: uid(), n, c: 'Eigene', k, p: num(val('fp')), kh: num(val('fkh')), f: num(val('ff')),
      pl: val('fpl').trim() || 'Portion',
      // A negative weight would turn every portion into a negative amount that can never be logged.
      pg: pg > 0 ? pg : 100,
    };
    if (!Array.isArray(S.custom)) S.custom = [];
    S.custom.unshift(food);
    save();
    closeOv();
    foodCat = 'Eigene';
    eTab = 'foods';
    vEssen();
  });
}
