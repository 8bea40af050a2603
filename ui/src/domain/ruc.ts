// The óptica's RUC as the core checks it: 11 digits (spaces, dots and dashes are how
// people group them and are dropped), of a known kind (10, 15, 16, 17, 20), whose last
// digit checks the ten before it (weights 5 4 3 2 7 6 5 4 3 2, modulo 11). The texts are
// the core's, so the screen and the service say the same.
export const RUC_SOLO_DIGITOS = 'El RUC lleva solo números';
export const RUC_ONCE_DIGITOS = 'El RUC tiene 11 dígitos';
export const RUC_NO_VALIDO = 'RUC no válido: revisa los dígitos';

const WEIGHTS = [5, 4, 3, 2, 7, 6, 5, 4, 3, 2];
const KINDS = ['10', '15', '16', '17', '20'];

// The digits to store ("" clears it), or the message that refuses the text.
export function checkRuc(text: string): { ruc: string } | { error: string } {
  if (/[^0-9 .-]/.test(text)) return { error: RUC_SOLO_DIGITOS };
  const digits = text.replace(/[ .-]/g, '');
  if (digits === '') return { ruc: '' };
  if (digits.length !== 11) return { error: RUC_ONCE_DIGITOS };
  const sum = WEIGHTS.reduce((acc, w, i) => acc + w * Number(digits[i]), 0);
  const check = (11 - (sum % 11)) % 10;
  if (!KINDS.includes(digits.slice(0, 2)) || check !== Number(digits[10])) return { error: RUC_NO_VALIDO };
  return { ruc: digits };
}
