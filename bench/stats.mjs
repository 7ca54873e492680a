// Small figures shared by the benchmarks.

// The q-quantile of xs (0 ≤ q ≤ 1), interpolating between neighbours; NaN for no figures.
export function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  if (!s.length) return NaN;
  const at = (s.length - 1) * q;
  const lo = Math.floor(at);
  return lo + 1 < s.length ? s[lo] + (s[lo + 1] - s[lo]) * (at - lo) : s[lo];
}

export const median = (xs) => quantile(xs, 0.5);

// Milliseconds on CLOCK_MONOTONIC, the clock the page probe stamps its events with.
export const now = () => Number(process.hrtime.bigint()) / 1e6;
