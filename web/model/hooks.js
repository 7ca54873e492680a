// Calls from the data layer up into the interface. The model must not import
// the interface, so the interface installs its functions here once at start:
//
//   import { setHooks } from './model/hooks.js';
//   setHooks({ toast, render, go, resetWizard: () => { WZ = null; } });
//
// toast(html)   shows a short message (the text is markup, already escaped); the
//               only way the model and the engine tell the user anything
// render()      redraws the frame and the current view
// go(page)      switches to a page id, ends a running workout, remembers and redraws
// resetWizard() forgets the setup wizard's working state
//
// Until then every hook does nothing, which is what unit tests want.
export const hooks = {
  toast() {},
  render() {},
  go() {},
  resetWizard() {},
};

export function setHooks(h) {
  for (const name of Object.keys(hooks)) {
    if (h && typeof h[name] === 'function') hooks[name] = h[name];
  }
}
