// In-memory stand-in for the page's localStorage, with switches that make
// reads or writes fail the way a full or blocked storage does: failWrite true
// refuses writes as a full quota does, an Error object is thrown as it is.
export function memStorage(init = {}) {
  const map = new Map(Object.entries(init));
  return {
    map,
    failRead: false,
    failWrite: false,
    writes: 0,
    getItem(k) {
      if (this.failRead) throw new Error('storage unavailable');
      return map.has(k) ? map.get(k) : null;
    },
    setItem(k, v) {
      if (this.failWrite) {
        throw this.failWrite instanceof Error ? this.failWrite : new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      }
      this.writes += 1;
      map.set(k, String(v));
    },
    removeItem(k) {
      map.delete(k);
    },
  };
}
