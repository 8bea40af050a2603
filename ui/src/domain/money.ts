// Money is a double in soles; every comparison and display goes through cents.

export function roundMoney(x: unknown): number {
  if (typeof x !== 'number' || !Number.isFinite(x)) return 0;
  // Math.round sends halves towards positive infinity, which is the shop's rule;
  // adding 0 turns a negative zero into a plain zero.
  return Math.round(x * 100) / 100 + 0;
}

export function formatMoney(x: unknown): string {
  return 'S/ ' + roundMoney(x).toFixed(2);
}
