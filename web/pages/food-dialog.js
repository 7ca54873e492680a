// The food entry dialog: a search over own foods and the catalog, where the query may carry the
// amount ("Reis 100 g"), in grams or portions, or a quick entry of name, kcal and protein.
import { dayData, setDay, addFood } from '../model/diary.js';
import { esc, fmt, num, uid, fmtD, MEALS } from '../model/util.js';
import { allFoods } from '../engine/foods.js';
import { $ } from '../ui/dom.js';
import { segHTML, bindSeg, toast, openDialog, closeOv } from '../ui/blocks.js';
import { render } from '../ui/nav.js';
import { cur } from '../ui/view-state.js';

const MAX_HITS = 40;

// A trailing amount, optionally in grams: "reis 150 g", "milch 1,5", "ei 2gramm".
const AMOUNT = /^(.*?)\s*(\d+(?:[.,]\d+)?)\s*(?:g|gr|gramm)?$/;

export function readQuery(q) {
  const t = String(q).trim().toLowerCase();
  const m = AMOUNT.exec(t);
  if (m && m[1].trim() !== '') return { text: m[1].trim(), amount: num(m[2]) };
  return { text: t, amount: null };
}

const lower = (n) => String(n ?? '').toLowerCase();

// Exact names and whole first words first, then other names that start with the text, then the rest.
export function searchFoods(list, text) {
  if (!text) return list.slice();
  const hits = [];
  list.forEach((f, i) => {
    const n = lower(f.n);
    if (!n.includes(text)) return;
    const rank = n === text || n.startsWith(text + ' ') ? 0 : n.startsWith(text) ? 1 : 2;
    hits.push({ f, rank, i });
  });
  hits.sort((a, b) => a.rank - b.rank || a.i - b.i);
  return hits.map((h) => h.f);
}

const portionGrams = (f) => (Number(f.pg) > 0 ? Number(f.pg) : 100);
const portionName = (f) => (f.pl ? String(f.pl) : 'Portion');

export function addDialog(meal, pre) {
  let mode = 'db';
  let sel = null;
  let unit = 'g';
  const list = allFoods();
  let amount = null;

  const meals = MEALS.map(([v, label]) =>
    `<option value="${v}"${v === meal ? ' selected' : ''}>${label}</option>`).join('');
  openDialog({
    title: `Essen eintragen · ${esc(fmtD(cur))}`,
    body: '<div class="row">' + segHTML('mode', [['db', 'Datenbank'], ['quick', 'Schnell']], 'db') +
      '<span class="sp"></span>' +
      `<select class="fld" id="meal" style="width:auto">${meals}</select></div>` +
      '<div id="pdb" style="display:flex;flex-direction:column;gap:10px">' +
      '<input class="fld" id="q" placeholder="z. B. Reis 100 g" autocomplete="off">' +
      '<div class="res" id="res"></div>' +
      '<div id="amt" hidden><div class="row" style="align-items:flex-end">' +
      '<div style="flex:1;min-width:0"><label class="fl" for="amount">Menge</label>' +
      '<input class="fld" id="amount" inputmode="decimal" autocomplete="off"></div>' +
      '<div id="unitbox"></div></div>' +
      '<div class="small" id="nut" style="margin-top:8px"></div></div></div>' +
      '<div id="pq" hidden style="display:flex;flex-direction:column;gap:10px">' +
      '<div><label class="fl" for="qn">Bezeichnung</label>' +
      '<input class="fld" id="qn" placeholder="z. B. Restaurant-Essen" autocomplete="off"></div>' +
      '<div class="row" style="align-items:flex-start">' +
      '<div style="flex:1;min-width:0"><label class="fl" for="qk">Kalorien (kcal)</label>' +
      '<input class="fld" id="qk" inputmode="numeric" autocomplete="off"></div>' +
      '<div style="flex:1;min-width:0"><label class="fl" for="qp">Eiweiß (g, optional)</label>' +
      '<input class="fld" id="qp" inputmode="decimal" autocomplete="off"></div></div></div>',
    actions: '<button type="button" class="pill pri" id="dok">Eintragen</button>',
    // With a preset food, choosing it below focuses the amount instead.
    focus: pre ? '' : 'q',
  });

  const q = $('#q');
  const amt = $('#amount');

  const grams = () => (unit === 'p' && sel ? num(amt.value) * portionGrams(sel) : num(amt.value));

  const nutrients = () => {
    if (!sel) return;
    const g = grams();
    const per = (x) => (g * (Number(x) || 0)) / 100;
    $('#nut').innerHTML = `<span class="muted">${fmt(g)} g ergibt</span> <b>${fmt(per(sel.k))} kcal</b> ` +
      `<span class="muted">· E ${fmt(per(sel.p), 1)} g · KH ${fmt(per(sel.kh), 1)} g · F ${fmt(per(sel.f), 1)} g</span>`;
  };

  const results = () => {
    const r = readQuery(q.value);
    amount = r.amount;
    const hits = searchFoods(list, r.text).slice(0, MAX_HITS);
    $('#res').innerHTML = hits.length
      ? hits.map((f) =>
        `<button type="button" data-i="${list.indexOf(f)}"${f === sel ? ' class="on"' : ''}>` +
        `<span>${esc(f.n)}</span>${f.mine ? '<span class="tag n">Eigenes</span>' : ''}` +
        `<span class="rk">${fmt(f.k)} kcal / 100 g</span></button>`).join('')
      : '<div class="empty">Nichts gefunden – nimm „Schnell“ oder leg es unter Ernährung an.</div>';
    for (const b of $('#res').querySelectorAll('button')) b.addEventListener('click', () => choose(list[+b.dataset.i]));
  };

  const unitSwitch = () => {
    $('#unitbox').innerHTML = segHTML('unit',
      [['p', `${esc(portionName(sel))} (${fmt(portionGrams(sel))} g)`], ['g', 'Gramm']], unit)
      .replace('class="seg"', 'class="seg nc"');
    bindSeg('unit', (v) => {
      if (v === unit) return;
      const g = grams();
      unit = v;
      amt.value = unit === 'g' ? String(Math.round(g)) : (g / portionGrams(sel)).toFixed(1).replace('.', ',');
      nutrients();
    });
    // A click on a unit leaves the focus where it was, so the amount can be typed on.
    $('#unit').addEventListener('mousedown', (e) => e.preventDefault());
  };

  function choose(f) {
    sel = f;
    unit = 'g';
    $('#amt').hidden = false;
    amt.value = String(Math.round(amount ? amount : portionGrams(f)));
    unitSwitch();
    nutrients();
    results();
    amt.focus();
    amt.select();
  }

  const showMode = (m) => {
    mode = m;
    $('#pdb').hidden = m !== 'db';
    $('#pq').hidden = m !== 'quick';
    (m === 'db' ? q : $('#qn')).focus();
  };
  bindSeg('mode', showMode);

  const submit = () => {
    const m = $('#meal').value;
    if (mode === 'db') {
      if (!sel) {
        q.focus();
        return;
      }
      const g = grams();
      if (!(g > 0)) return;
      addFood(cur, m, sel, g);
      toast(`${esc(sel.n)} eingetragen`);
    } else {
      const kcal = Math.round(num($('#qk').value));
      if (!(kcal > 0)) {
        $('#qk').focus();
        return;
      }
      const d = dayData(cur);
      d.items.push({
        id: uid(), meal: m, n: $('#qn').value.trim() || 'Schnell-Eintrag', g: 0, k: kcal, p: num($('#qp').value), kh: 0, f: 0,
      });
      setDay(cur, d);
    }
    closeOv();
    render();
  };

  q.addEventListener('input', results);
  amt.addEventListener('input', nutrients);
  const onEnter = (e) => { if (e.key === 'Enter') submit(); };
  amt.addEventListener('keydown', onEnter);
  $('#qk').addEventListener('keydown', onEnter);
  $('#dok').addEventListener('click', submit);

  results();
  if (pre) {
    // The caller's food is a copy from its own allFoods(); the row of this list stands for it.
    const f = list.find((x) => x === pre || (pre.mine ? x.mine && x.id === pre.id && x.n === pre.n : !x.mine && x.n === pre.n)) || pre;
    q.value = String(f.n ?? '');
    results();
    choose(f);
  }
}
