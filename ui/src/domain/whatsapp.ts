// WhatsApp links to a patient's phone (`https://wa.me/<number>?text=…`). In Peru a
// patient's WhatsApp is his mobile: nine digits starting with 9, written locally, with
// the country code (+51, 51, 0051) or in groups. A landline, another country's number
// or no phone gives none, and the screen offers no button. The core carries the same
// rule (domain/whatsapp.h); both run domain/testdata/whatsapp.json.

const COUNTRY = '51';
const SEPARATORS = new Set([' ', '\t', '-', '.', '(', ')']);

// "51" and the mobile's nine digits, or null.
export function whatsappNumber(phone: string | null | undefined): string | null {
  if (typeof phone !== 'string') return null;
  let digits = '';
  let plus = false;
  for (const c of phone) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c === '+' && digits === '' && !plus) plus = true;
    else if (!SEPARATORS.has(c)) return null;
  }
  if (!plus && digits.length > 2 && digits.startsWith('00')) {
    digits = digits.slice(2);
    plus = true;
  }
  if (digits.length === 11 && digits.startsWith(COUNTRY) && digits[2] === '9') return digits;
  if (!plus && digits.length === 9 && digits[0] === '9') return COUNTRY + digits;
  return null;
}

// The words a shop sends when the glasses are ready: the patient's first name, the
// shop's name and, when the branch has one, its address.
export function listoMessage(nombre: string, optica: string, direccion = ''): string {
  const first = nombre.trim().split(/\s+/)[0] ?? '';
  const greeting = first ? `Hola ${first}` : 'Hola';
  const where = optica.trim() || 'la óptica';
  const place = direccion.trim() ? ` (${direccion.trim()})` : '';
  return `${greeting}, sus lentes están listos en ${where}${place}. Puede pasar a recogerlos cuando guste. ¡Gracias!`;
}

// The link that opens WhatsApp with the message written; null without a mobile.
export function whatsappLink(phone: string | null | undefined, message: string): string | null {
  const number = whatsappNumber(phone);
  return number ? `https://wa.me/${number}?text=${encodeURIComponent(message)}` : null;
}
