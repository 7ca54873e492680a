// What the desktop shell knows of the disk under the page's storage: it tells the page while writes
// cannot reach it (a full disk, a folder without write rights) and when they can again, and
// answers when asked. In a plain browser there is no shell and nothing to ask.
import { setWritable } from '../model/storage.js';

const EVENT = 'quarn-storage';
const COMMAND = 'storage_check';

export function listenStorage() {
  window.addEventListener(EVENT, (e) => setWritable(!(e.detail && e.detail.writable === false)));
}

// Asks the shell now. A promise of whether writes can succeed, or null without a shell.
export function checkStorage() {
  const bridge = window.__QUARN__;
  if (!bridge) return null;
  return bridge.invoke(COMMAND).then(
    (answer) => {
      const ok = !(answer && answer.writable === false);
      setWritable(ok);
      return ok;
    },
    () => true,
  );
}

// Runs `fn` once the shell has answered (at once without a shell), then asks again after it, so
// that a replacement of the whole document that the disk cannot take is told at once.
export function withStorageChecked(fn) {
  const asked = checkStorage();
  const after = () => {
    if (fn()) checkStorage();
  };
  if (asked) asked.then(after);
  else after();
}
