// The profile page: the two forms on working copies with live apply, the plan summary beside them,
// and the data settings (credit switch, backup, restore, reset).
import { validProfile, todayKey } from '../model/util.js';
import { S, save } from '../model/state.js';
import { exportText, backupName, restoreText, resetAll, BACKUP_TYPE } from '../model/backup.js';
import { $ } from './dom.js';
import { ICON } from './icons.js';
import { nav } from './nav.js';
import { formStatus, bindStatus, formGoals, bindGoals, planSummary } from './forms.js';
import { resetWizard } from './wizard.js';
import { withStorageChecked } from './shell-storage.js';

const copyProfile = (p) => ({ ...p, limits: Array.isArray(p.limits) ? [...p.limits] : [] });

const card = (icon, title, body, id = '') =>
  `<div class="card"${id}><div class="ch">${ICON[icon]}<span class="t d">${title}</span></div>${body}</div>`;

function download() {
  const blob = new Blob([exportText()], { type: BACKUP_TYPE });
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = backupName();
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 2000);
}

// The restore itself reports (toast, Today page) through the model's hooks.
function restoreFrom(file) {
  file.text().then((text) => withStorageChecked(() => restoreText(text)), () => { /* an unreadable file changes nothing */ });
}

export function vProfil() {
  const wp = copyProfile(S.profile);
  const wt = { ...S.train };
  $('#view').innerHTML = `<div class="ph"><div><div class="eb">Änderungen werden sofort übernommen</div><h1>Profil &amp; Ziele</h1></div></div>
<div class="grid g2" style="align-items:start">
<div class="grid">
${card('profil', 'Bestandsaufnahme', formStatus(wp))}
${card('target', 'Ziele', formGoals(wp, wt))}
</div>
<div class="grid">
${card('spark', 'Dein Plan', `<div id="sum">${planSummary(wp, wt)}</div>`)}
${card('data', 'Daten &amp; Einstellungen', `<div class="grid" style="gap:12px;justify-items:start">
<button type="button" class="toggle${S.credit ? ' on' : ''}" id="credit">Bewegung aufs Tagesziel anrechnen</button>
<div class="row wrap"><button type="button" class="pill sm" id="bkSave">Daten sichern (.json)</button><button type="button" class="pill sm" id="bkLoad">Daten laden</button><input type="file" id="bkFile" accept=".json,application/json" hidden></div>
<div class="small muted">Alles bleibt auf diesem Gerät. Mit „Daten sichern“ nimmst du deine Einträge mit – z. B. vom Mac in den Browser.</div>
<button type="button" class="lnk" id="reset" style="color:var(--red)">Alles zurücksetzen und neu einrichten</button>
</div>`)}
</div>
</div>`;

  const apply = () => {
    $('#sum').innerHTML = planSummary(wp, wt);
    if (!validProfile(wp)) return;
    // The tolerance keeps a typed difference of exactly 0.05 kg from being lost to binary rounding.
    const moved = !(Math.abs(wp.weight - S.profile.weight) < 0.05 - 1e-9);
    S.profile = copyProfile(wp);
    S.train.days = wt.days;
    S.train.minutes = wt.minutes;
    S.train.place = wt.place;
    if (moved) {
      const k = todayKey();
      S.weights = (Array.isArray(S.weights) ? S.weights : []).filter((w) => !w || w.d !== k);
      S.weights.push({ d: k, kg: wp.weight });
    }
    save();
    nav();
  };
  bindStatus(wp, apply);
  bindGoals(wp, wt, apply);

  $('#credit').addEventListener('click', (e) => {
    S.credit = !S.credit;
    save();
    e.currentTarget.classList.toggle('on', S.credit);
  });
  $('#bkSave').addEventListener('click', download);
  const chooser = $('#bkFile');
  $('#bkLoad').addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => {
    const file = chooser.files && chooser.files[0];
    chooser.value = '';
    if (file) restoreFrom(file);
  });
  $('#reset').addEventListener('click', () => {
    if (!confirm('Wirklich alles löschen und neu einrichten?')) return;
    withStorageChecked(() => {
      // The wizard must start over before the reset redraws into it.
      resetWizard();
      return resetAll();
    });
  });
}
