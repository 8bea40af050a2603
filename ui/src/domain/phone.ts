// Phone numbers: stored as digits, shown in groups of three.

export function formatPhone(text: string | null | undefined): string {
  const digits = (text ?? '').replace(/\D/g, '');
  if (!digits) return '';
  const groups: string[] = [];
  for (let i = 0; i < digits.length; i += 3) groups.push(digits.slice(i, i + 3));
  if (groups.length >= 2 && groups[groups.length - 1].length === 1) {
    const last = groups.pop() as string;
    groups[groups.length - 1] += last;
  }
  return groups.join(' ');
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
