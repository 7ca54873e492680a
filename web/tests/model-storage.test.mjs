import { test } from 'node:test';
import assert from 'node:assert/strict';
import { storeWrite, storeGet, setWritable, storeWritable, useStorage, NOT_SAVED } from '../model/storage.js';
import { setHooks } from '../model/hooks.js';
import { memStorage } from './helpers/mem-storage.mjs';

test('what was written while the disk could not be written is written again once it can', async () => {
  const cases = [
    // [name, storage refuses while the disk is out, refuses after, stored after, toasts]
    ['taken by the storage', false, false, 'B', []],
    ['refused by the storage, room after', true, false, 'B', []],
    ['refused before and after', true, true, 'A', [NOT_SAVED]],
  ];
  for (const [name, refuseDuring, refuseAfter, after, told] of cases) {
    const toasts = [];
    setHooks({ toast: (m) => toasts.push(m) });
    const st = memStorage({ k: 'A', other: 'x' });
    useStorage(st);
    setWritable(false);
    assert.equal(storeWritable(), false, name);
    st.failWrite = refuseDuring;
    storeWrite('k', 'Z');
    storeWrite('k', 'B');
    st.failWrite = refuseAfter;
    setWritable(true);
    await Promise.resolve();
    assert.equal(storeGet('k'), after, name);
    assert.equal(storeGet('other'), 'x', name);
    assert.deepEqual(toasts, told, name);
    // Nothing is left to write again.
    st.failWrite = false;
    setWritable(true);
    assert.equal(storeGet('k'), after, `${name}: once only`);
  }
  setHooks({ toast() {} });
});
