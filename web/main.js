// Entry of the application page: load the data, wire the layers together, draw the first view.
import { load } from './model/state.js';
import { setHooks } from './model/hooks.js';
import { todayKey } from './model/util.js';
import { render, go, restorePage, bindFrame, markHost, setCur } from './ui/nav.js';
import { toast, bindOverlay } from './ui/blocks.js';

load();
setCur(todayKey());
// Views register here: VIEWS.heute = vHeute, VIEWS.profil = vProfil, VIEWS.wizard = vWizard, …
setHooks({ toast, render, go });
restorePage();
bindFrame();
bindOverlay();
markHost();
render();
