// Money is a double in soles; every comparison and display goes through cents.

// Exact sign of (x·100 − (k + ½)) for the true product, not the rounded double one.
// Only needed when the double product lands exactly on a half: 2.675 is stored as
// 2.67499999…, yet 2.675·100 rounds to 267.5 in double arithmetic.
function exactProductAtLeastHalf(x: number, k: number): boolean {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  const bits = view.getBigUint64(0);
  const negative = bits >> 63n === 1n;
  const expBits = Number((bits >> 52n) & 0x7ffn);
  const fraction = bits & 0xfffffffffffffn;
  const mantissa = expBits === 0 ? fraction : fraction | (1n << 52n);
  const exponent = (expBits === 0 ? 1 : expBits) - 1075;
  const signed = negative ? -mantissa : mantissa;
  // Compare 200·m·2^e with 2k + 1.
  let lhs = 200n * signed;
  let rhs = BigInt(2 * k + 1);
  if (exponent >= 0) lhs <<= BigInt(exponent);
  else rhs <<= BigInt(-exponent);
  return lhs >= rhs;
}

export function roundMoney(x: unknown): number {
  if (typeof x !== 'number' || !Number.isFinite(x)) return 0;
  const p = x * 100;
  if (!Number.isFinite(p)) return 0;
  const k = Math.floor(p);
  let n: number;
  if (p - k === 0.5 && Math.abs(p) < 2 ** 52) n = exactProductAtLeastHalf(x, k) ? k + 1 : k;
  else n = Math.round(p); // halves go towards positive infinity
  // Adding 0 turns a negative zero into a plain zero.
  return n / 100 + 0;
}

export function formatMoney(x: unknown): string {
  return 'S/ ' + roundMoney(x).toFixed(2);
}
