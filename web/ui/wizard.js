// The setup wizard: three steps that fill a fresh profile and the training settings, shown while
// the state document has no profile. Its working state lives in memory only.
import { validProfile, todayKey } from '../model/util.js';
import { S, save } from '../model/state.js';
import { blankProfile } from '../model/blank.js';
import { freqLevel } from '../engine/plan.js';
import { $, controls } from './dom.js';
import { ICON } from './icons.js';
import { toast } from './blocks.js';
import { render, setPage } from './nav.js';
import { formStatus, bindStatus, formGoals, bindGoals, planSummary } from './forms.js';

export let WZ = null;

// The profile page's reset needs the next wizard to start over at step 1 with defaults.
export function resetWizard() { WZ = null; }

const TITLES = ['Bestandsaufnahme', 'Deine Ziele', 'Dein Plan'];
const LEADS = [
  'Erzähl uns kurz, wo du gerade stehst. Daraus rechnen wir deinen Bedarf.',
  'Was ist dein Ziel – und wie viel Zeit hast du für Training?',
  'Das ist unser Vorschlag für dich. Du kannst alles später im Profil ändern.',
];
const BODY_ERR = 'Bitte Alter (14–100), Größe (120–230 cm) und Gewicht (30–350 kg) prüfen.';

function steps(step) {
  return TITLES.map((title, i) => {
    const n = i + 1;
    const cls = n === step ? ' class="on"' : n < step ? ' class="ok"' : '';
    return `<div${cls}><span class="b">${n < step ? ICON.check : n}</span>${title}</div>`;
  }).join('');
}

function content(step, p, t) {
  if (step === 1) return formStatus(p);
  if (step === 2) return formGoals(p, t);
  return planSummary(p, t);
}

function targetError(p) {
  if (p.goal !== 'lose' && p.goal !== 'gain') return '';
  const tg = p.target;
  const lose = p.goal === 'lose';
  const ok = typeof tg === 'number' && tg >= 30 && (lose ? tg < p.weight : tg > p.weight);
  if (ok) return '';
  return lose
    ? 'Das Zielgewicht muss unter deinem jetzigen Gewicht liegen.'
    : 'Das Zielgewicht muss über deinem jetzigen Gewicht liegen.';
}

function finish(p, t) {
  const k = todayKey();
  p.startWeight = p.weight;
  p.startDate = k;
  S.profile = p;
  S.train = t;
  S.weights = (Array.isArray(S.weights) ? S.weights : []).filter((w) => !w || w.d !== k);
  S.weights.push({ d: k, kg: p.weight });
  save();
  WZ = null;
  setPage('heute');
  render();
  toast('Dein Plan steht. Los geht’s!');
}

export function vWizard() {
  if (!WZ) WZ = { step: 1, p: blankProfile(), t: { ...S.train } };
  const { step, p, t } = WZ;
  const view = $('#view');
  view.innerHTML = `<div class="wiz">
<div class="ph"><div><div class="eb">Willkommen bei Quarn Fit · Schritt ${step} von 3</div><h1>${TITLES[step - 1]}</h1></div></div>
<div class="wsteps">${steps(step)}</div>
<div class="card">
<p class="lead">${LEADS[step - 1]}</p>
${content(step, p, t)}
<div class="err tiny" id="werr"></div>
<div class="row" style="justify-content:space-between;margin-top:14px">${step > 1 ? '<button type="button" class="pill" id="wback">Zurück</button>' : '<span></span>'}<button type="button" class="pill pri" id="wnext">${step < 3 ? 'Weiter' : 'Plan starten'}</button></div>
</div>
</div>`;
  const err = $('#werr');
  const clear = () => { err.textContent = ''; };
  if (step === 1) bindStatus(p, clear);
  if (step === 2) bindGoals(p, t, clear);
  $('#wback')?.addEventListener('click', () => { WZ.step -= 1; vWizard(); focusStep(); });
  $('#wnext').addEventListener('click', () => {
    if (step === 1) {
      if (!validProfile(p)) { err.textContent = BODY_ERR; return; }
      t.level = freqLevel(p.freq);
      if (p.goal === 'lose') p.target = Math.round(p.weight * 0.92);
    } else if (step === 2) {
      const msg = targetError(p);
      if (msg) { err.textContent = msg; return; }
    } else {
      finish(p, t);
      return;
    }
    WZ.step += 1;
    vWizard();
    view.scrollTop = 0;
    focusStep();
  });
}

// A new step replaces the button that had the focus, which would leave it on the page body: it
// goes to the step's first field instead, or, where the step has none (the plan), to the button
// that finishes. Not scrolled there, so the step shows from its top.
function focusStep() {
  const first = controls($('#view .wiz .card')).find((c) => c.id !== 'wback' && c.id !== 'wnext') || $('#wnext');
  first.focus({ preventScroll: true });
}
