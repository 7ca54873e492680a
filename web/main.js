// Entry of the application page: load the data, wire the layers together, draw the first view.
import { load } from './model/state.js';
import { setHooks } from './model/hooks.js';
import { todayKey } from './model/util.js';
import { VIEWS, render, go, restorePage, bindFrame, markHost, setCur } from './ui/nav.js';
import { toast, bindOverlay } from './ui/blocks.js';

// Views by page id, plus "wizard" and "workout"; a page without an entry shows an empty area.
Object.assign(VIEWS, {});

load();
setCur(todayKey());
setHooks({ toast, render, go });
restorePage();
bindFrame();
bindOverlay();
markHost();
render();
