// Phone numbers: stored as digits, shown as people in Peru write them. A Peruvian
// number is recognised by its length and first digits (country code 51, mobiles of
// nine digits starting with 9, Lima's area code 1, the other areas' two digits with
// a leading 0 when dialled inside the country); any other number is shown as typed,
// its digits and blanks, because regrouping a foreign number misleads.

const group = (d: string, sizes: number[]): string => {
  const out: string[] = [];
  let at = 0;
  for (const n of sizes) {
    out.push(d.slice(at, at + n));
    at += n;
  }
  return out.join(' ');
};

// The national part without the country code, when the number reads as Peruvian.
function peruvian(n: string, international: boolean): string | null {
  if (n.length === 9 && n[0] === '9') return group(n, [3, 3, 3]);
  if (international) {
    if (n.length === 8 && n[0] === '1') return `1 ${group(n.slice(1), [3, 4])}`;
    if (n.length === 8 && n[0] >= '4' && n[0] <= '8') return `${n.slice(0, 2)} ${group(n.slice(2), [3, 3])}`;
    return null;
  }
  if (n.length === 9 && n.startsWith('01')) return `(01) ${group(n.slice(2), [3, 4])}`;
  if (n.length === 9 && n[0] === '0' && n[1] >= '4' && n[1] <= '8') return `(${n.slice(0, 3)}) ${group(n.slice(3), [3, 3])}`;
  if (n.length === 7) return group(n, [3, 4]);
  if (n.length === 6) return group(n, [3, 3]);
  return null;
}

export function formatPhone(text: string | null | undefined): string {
  const raw = text ?? '';
  const digits = raw.replace(/\D/g, '');
  if (!digits) return '';
  if (digits.startsWith('51') && (digits.length === 10 || digits.length === 11)) {
    const shown = peruvian(digits.slice(2), true);
    if (shown) return `+51 ${shown}`;
  }
  const shown = peruvian(digits, false);
  if (shown) return shown;
  return raw.replace(/[^\d\s]/g, '').replace(/\s+/g, ' ').trim();
}

export function digitsOrSelf(text: string): string {
  const digits = text.replace(/\D/g, '');
  return digits || text;
}

// The core's phone check, repeated here so the phone input can reformat on blur:
// brackets, blanks and hyphens dropped, one leading plus dropped, 6 to 15 digits.
// Gives the digits, null for an empty text, or undefined when the core would refuse it.
export function normalizePhone(text: string | null | undefined): string | null | undefined {
  if (text == null) return null;
  const cleaned = text.replace(/[()\-\s]/g, '').replace(/^\+/, '');
  if (cleaned === '') return null;
  return /^\d{6,15}$/.test(cleaned) ? cleaned : undefined;
}
