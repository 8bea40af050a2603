// What a numeric field holds while the user types: half-typed numbers keep the
// previous value instead of jumping to zero.

export function parseNumberInput(text: string, previous: number): number {
  const t = text.trim();
  if (t === '' || t === '-' || t === '.' || t === '-.') return previous;
  const n = Number(t);
  return Number.isFinite(n) ? n : previous;
}
