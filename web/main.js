// Entry of the application page: load the data, wire the layers together, draw the first view.
import { load } from './model/state.js';
import { setHooks } from './model/hooks.js';
import { todayKey } from './model/util.js';
import { render, go, restorePage, bindFrame, markHost, setCur, VIEWS } from './ui/nav.js';
import { toast, bindOverlay } from './ui/blocks.js';
import { vWizard, resetWizard } from './ui/wizard.js';
import { vProfil } from './ui/profil.js';
import { ui } from './engine/suggest.js';
import { planFor } from './engine/plan.js';
import { setActions } from './ui/actions.js';
import { listenStorage } from './ui/shell-storage.js';
import { ICON_DEFS } from './ui/icons.js';
import { vHeute } from './pages/heute.js';
import { vEssen, bindFoodTable } from './pages/essen.js';
import { vTraining, exDialog, bindWeek } from './pages/training.js';
import { vWorkout, startWorkout } from './pages/workout.js';
import { vFortschritt, weightDialog } from './pages/fortschritt.js';

load();
setCur(todayKey());
VIEWS.wizard = vWizard;
VIEWS.profil = vProfil;
VIEWS.heute = vHeute;
VIEWS.essen = vEssen;
VIEWS.training = vTraining;
VIEWS.workout = vWorkout;
VIEWS.fortschritt = vFortschritt;
// The suggestion engine reaches the plan and the dialogs of the pages through these; the Today page
// starts workouts through `ui` too, and opens the exercise dialog through the action table.
ui.planFor = planFor;
ui.startWorkout = startWorkout;
ui.weightDialog = weightDialog;
setActions({ exDialog });
setHooks({ toast, render, go, resetWizard });
restorePage();
document.getElementById('ov').insertAdjacentHTML('beforebegin', ICON_DEFS);
bindFrame();
bindOverlay();
bindFoodTable();
bindWeek();
markHost();
listenStorage();
render();
