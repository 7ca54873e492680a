// Entry of the application page: load the data, wire the layers together, draw the first view.
import { load } from './model/state.js';
import { setHooks } from './model/hooks.js';
import { todayKey } from './model/util.js';
import { render, go, restorePage, bindFrame, markHost, setCur, VIEWS } from './ui/nav.js';
import { toast, bindOverlay } from './ui/blocks.js';
import { ui } from './engine/suggest.js';
import { planFor } from './engine/plan.js';
import { vTraining } from './pages/training.js';
import { vWorkout, startWorkout } from './pages/workout.js';
import { vFortschritt, weightDialog } from './pages/fortschritt.js';

load();
setCur(todayKey());
// Views register here: VIEWS.heute = vHeute, VIEWS.profil = vProfil, VIEWS.wizard = vWizard, …
VIEWS.training = vTraining;
VIEWS.workout = vWorkout;
VIEWS.fortschritt = vFortschritt;
ui.planFor = planFor;
ui.startWorkout = startWorkout;
ui.weightDialog = weightDialog;
setHooks({ toast, render, go });
restorePage();
bindFrame();
bindOverlay();
markHost();
render();
