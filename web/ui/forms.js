// The assessment form, the goals form and the plan summary, shared by the setup wizard and the
// profile page. The forms write into working copies that the caller owns and report every change
// through the caller's callback; they never touch S and never redraw themselves.
import { esc, fmt, num, validProfile, shortDate, ACT, FREQ, GOALS, LIMITS, WDS } from '../model/util.js';
import { S } from '../model/state.js';
import { calc, bmi, bmiText, forecast, diffRate } from '../engine/energy.js';
import { buildPlan } from '../engine/plan.js';
import { $ } from './dom.js';
import { ICON } from './icons.js';
import { segHTML, bindSeg, chipsHTML, bindChips } from './blocks.js';

const SEXES = [['m', 'Mann'], ['w', 'Frau']];
const DAYS = [[2, '2'], [3, '3'], [4, '4'], [5, '5'], [6, '6']];
const MINUTES = [[30, '30 Min.'], [45, '45'], [60, '60'], [90, '90']];
const PLACES = [['g', 'Fitnessstudio'], ['k', 'Zuhause + Hanteln'], ['b', 'Ohne Geräte']];

const field = (label, inner, style = '') =>
  `<div${style ? ` style="${style}"` : ''}><div class="fl">${label}</div>${inner}</div>`;

const input = (id, mode, value, extra = '') =>
  `<input class="fld" id="${id}" type="text" inputmode="${mode}" autocomplete="off" value="${esc(value)}"${extra}>`;

const plain = (v) => (typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

const hasTarget = (goal) => goal === 'lose' || goal === 'gain';

export function rateOpts(goal) {
  if (goal === 'gain') return [[0.25, 'Ruhig · 0,25 kg/Woche'], [0.5, 'Zügig · 0,5 kg/Woche']];
  return [[0.25, 'Sanft · 0,25 kg/Woche'], [0.5, 'Normal · 0,5 kg/Woche'], [0.75, 'Schnell · 0,75 kg/Woche']];
}

export function formStatus(p) {
  const acts = ACT.map(([v, label]) =>
    `<option value="${esc(v)}"${v === p.activity ? ' selected' : ''}>${esc(label)}</option>`).join('');
  return `<div class="grid" style="gap:14px">
${field('Geschlecht', segHTML('sx', SEXES, p.sex))}
<div class="grid g3 tight">
${field('Alter', input('pa', 'numeric', plain(p.age)))}
${field('Größe (cm)', input('ph', 'numeric', plain(p.height)))}
${field('Gewicht (kg)', input('pw', 'decimal', fmt(p.weight, 1)))}
</div>
${field('Bauchumfang in cm (optional – zeigt später, ob Fett weggeht)',
    input('pu', 'numeric', p.waist ? plain(p.waist) : '', ' placeholder="z. B. 94" style="max-width:200px"'))}
${field('Wie sieht dein Alltag aus?', `<select class="fld" id="pact">${acts}</select>`)}
${field('Wie oft machst du gerade Sport?', segHTML('pf', FREQ, p.freq))}
${field('Hast du Beschwerden? (Übungen werden angepasst)', chipsHTML('pl', LIMITS, p.limits || []))}
</div>`;
}

export function bindStatus(p, cb) {
  // The chips edit the profile's own list in place, so it has to be one.
  if (!Array.isArray(p.limits)) p.limits = [];
  for (const [id, key] of [['pa', 'age'], ['ph', 'height'], ['pw', 'weight'], ['pu', 'waist']]) {
    $('#' + id).addEventListener('input', (e) => { p[key] = num(e.target.value); cb(); });
  }
  $('#pact').addEventListener('change', (e) => { p.activity = parseFloat(e.target.value); cb(); });
  bindSeg('sx', (v) => { p.sex = v; cb(); });
  bindSeg('pf', (v) => { p.freq = parseInt(v, 10); cb(); });
  bindChips('pl', p.limits, () => cb());
}

export function formGoals(p, t) {
  return `<div class="grid" style="gap:14px">
${field('Was willst du erreichen?', segHTML('gl', GOALS, p.goal))}
<div id="twBox" class="grid" style="gap:14px"${hasTarget(p.goal) ? '' : ' hidden'}>
${field('Zielgewicht (kg)', input('pt', 'decimal', fmt(p.target, 1), ' style="max-width:200px"'))}
${field('Wie schnell?', `<div id="rtBox">${segHTML('rt', rateOpts(p.goal), p.rate)}</div>`)}
</div>
<div class="sets">
${field('Trainingstage pro Woche', segHTML('dy', DAYS, t.days))}
${field('Zeit pro Training', segHTML('mn', MINUTES, t.minutes))}
</div>
${field('Wo trainierst du?', segHTML('plc', PLACES, t.place))}
</div>`;
}

export function bindGoals(p, t, cb) {
  const bindRate = () => bindSeg('rt', (v) => { p.rate = parseFloat(v); cb(); });
  $('#pt').addEventListener('input', (e) => { p.target = num(e.target.value); cb(); });
  bindRate();
  bindSeg('dy', (v) => { t.days = parseInt(v, 10); cb(); });
  bindSeg('mn', (v) => { t.minutes = parseInt(v, 10); cb(); });
  bindSeg('plc', (v) => { t.place = v; cb(); });
  bindSeg('gl', (v) => {
    p.goal = v;
    const tw = hasTarget(v);
    $('#twBox').hidden = !tw;
    if (tw) {
      // A target on the wrong side of the weight would make the new goal meaningless.
      if (v === 'lose' && !(p.target < p.weight)) p.target = Math.round(p.weight * 0.92);
      if (v === 'gain' && !(p.target > p.weight)) p.target = Math.round(p.weight + 4);
      $('#pt').value = fmt(p.target, 1);
    }
    const opts = rateOpts(v);
    if (!opts.some(([r]) => r === p.rate)) p.rate = 0.5;
    $('#rtBox').innerHTML = segHTML('rt', opts, p.rate);
    bindRate();
    cb();
  });
}

// The week of the working copies: buildPlan reads S, so the copies stand in for a moment.
function weekOf(p, t) {
  const keepProfile = S.profile;
  const keepTrain = S.train;
  try {
    S.profile = p;
    S.train = t;
    return buildPlan();
  } finally {
    S.profile = keepProfile;
    S.train = keepTrain;
  }
}

function goalLine(p, label) {
  const fc = forecast(p);
  if (fc && fc.done) {
    return '<div class="note ok">Du hast dein Zielgewicht schon erreicht – stell dein Ziel auf „Gewicht halten“.</div>';
  }
  // A pace of zero (only a restored document can hold one) never arrives: no date to promise.
  if (fc && Number.isFinite(fc.weeks) && fc.date instanceof Date && !Number.isNaN(fc.date.getTime())) {
    const pace = Math.min(p.rate, diffRate(p));
    return `<div class="goalline">${ICON.target}<div><b>${esc(label)}</b>: ${fmt(p.weight, 1)} → ${fmt(p.target, 1)} kg`
      + `<div class="muted">Bei ca. ${fmt(pace, 2)} kg pro Woche erreichst du das ca. am `
      + `<b style="color:#fff">${esc(shortDate(fc.date))}</b> (${fc.weeks} Wochen).</div></div></div>`;
  }
  const text = p.goal === 'fit'
    ? 'Mehr Ausdauer und Kraft – mit Cardio am Ende jedes Trainings.'
    : 'Gewicht halten und dabei stärker werden.';
  return `<div class="goalline">${ICON.target}<div><b>${esc(label)}</b><div class="muted">${text}</div></div></div>`;
}

export function planSummary(p, t) {
  if (!validProfile(p)) return '<div class="empty">Bitte Alter (14–100), Größe und Gewicht prüfen.</div>';
  const c = calc(p);
  const b = bmi(p);
  const week = weekOf(p, t);
  const label = (GOALS.find(([id]) => id === p.goal) || [])[1] || '';
  const cells = week.map((d, i) => {
    if (d.rest) return `<div class="rest"><div class="wd">${WDS[i]}</div><b>Pause</b></div>`;
    const name = String(d.name).split(' · ')[0];
    return `<div><div class="wd">${WDS[i]}</div><b>${esc(name)}</b>`
      + `<div class="tiny muted">${d.ex.length} Übungen</div></div>`;
  }).join('');
  return `<div class="grid g3 tight">
<div class="kpi"><div class="k">Iss pro Tag</div><div class="v" style="color:var(--purple)">${fmt(c.target)} kcal</div><div class="s">Verbrauch ${fmt(c.tdee)} kcal</div></div>
<div class="kpi"><div class="k">Trink pro Tag</div><div class="v">${fmt(c.water / 1000, 1)} l</div><div class="s">${fmt(c.water / 250)} Gläser</div></div>
<div class="kpi"><div class="k">BMI</div><div class="v">${fmt(b, 1)}</div><div class="s">${esc(bmiText(b))}</div></div>
</div>
<div class="row wrap" style="margin-top:12px;gap:6px"><span class="tag">Eiweiß ${fmt(c.prot)} g</span><span class="tag">Kohlenhydrate ${fmt(c.carb)} g</span><span class="tag">Fett ${fmt(c.fat)} g</span></div>
<div style="margin-top:12px">${goalLine(p, label)}</div>
${c.floored ? `<div class="note" style="margin-top:10px">Das Tagesziel wurde auf ${fmt(c.target)} kcal angehoben – weniger wäre auf Dauer zu wenig. Ein ruhigeres Tempo ist gesünder.</div>` : ''}
<div class="fl" style="margin-top:14px">Deine Trainingswoche</div>
<div class="wkmini">${cells}</div>
<div class="tiny muted" style="margin-top:12px">Berechnet nach Mifflin-St Jeor. Richtwerte – bei Vorerkrankungen bitte mit dem Arzt absprechen.</div>`;
}
