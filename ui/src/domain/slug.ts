// Category codes made from names.

export function slugify(text: string): string {
  let s = text.trim().toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  s = s.replace(/[^a-z0-9]+/g, '_');
  if (s.startsWith('_')) s = s.slice(1);
  if (s.endsWith('_')) s = s.slice(0, -1);
  return s.slice(0, 40);
}

export function codeSuffix(nowMs: number = Date.now()): string {
  return nowMs.toString(36).slice(-4);
}

export function uniqueCode(name: string, existingCodes: readonly string[], suffix: string): string {
  const code = slugify(name);
  return existingCodes.includes(code) ? `${code}_${suffix}` : code;
}
