// Entry of the application page: load the data, wire the layers together, draw the first view.
import { load } from './model/state.js';
import { setHooks } from './model/hooks.js';
import { todayKey } from './model/util.js';
import { render, go, restorePage, bindFrame, markHost, setCur } from './ui/nav.js';
import { toast, bindOverlay } from './ui/blocks.js';
import { VIEWS } from './ui/nav.js';
import { vWizard, resetWizard } from './ui/wizard.js';
import { vProfil } from './ui/profil.js';
import { ui } from './engine/suggest.js';
import { planFor } from './engine/plan.js';
import { vHeute } from './pages/heute.js';
import { vEssen } from './pages/essen.js';

load();
setCur(todayKey());
// Views register here: VIEWS.heute = vHeute, VIEWS.profil = vProfil, VIEWS.wizard = vWizard, …
VIEWS.wizard = vWizard;
VIEWS.profil = vProfil;
VIEWS.heute = vHeute;
VIEWS.essen = vEssen;
// The suggestions and the Today page reach the plan, the workout (ui.startWorkout) and the weight
// dialog (ui.weightDialog) through `ui`, the exercise dialog through `actions` (setActions).
ui.planFor = planFor;
setHooks({ toast, render, go, resetWizard });
restorePage();
bindFrame();
bindOverlay();
markHost();
render();
