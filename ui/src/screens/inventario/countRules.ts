// Texts and arithmetic of the stock counts (one item, or the whole branch).

export const SIN_DIFERENCIA = 'Sin diferencia';

// A difference with its sign: "+2", "−3" (true minus sign), "0".
export function signed(n: number): string {
  if (n > 0) return `+${n}`;
  if (n < 0) return `\u2212${Math.abs(n)}`;
  return '0';
}

export function countNotice(adjusted: number, nombre: string): string {
  return adjusted === 0 ? SIN_DIFERENCIA : `Stock actualizado · ${nombre}`;
}

// A counted figure as typed in the whole-branch count: blank means "not counted";
// anything else must be a whole number of units, 0 or more.
export function parseCounted(text: string): number | null | undefined {
  const t = text.trim();
  if (t === '') return null;
  if (!/^\d+$/.test(t)) return undefined;
  return Number(t);
}

export function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

// The line under the whole-branch count: how many were counted and how many differ.
export function countSummary(counted: number, differing: number): string {
  if (counted === 0) return 'Nada contado todavía';
  return `${plural(counted, 'contado', 'contados')} · ${plural(differing, 'con diferencia', 'con diferencia')}`;
}

export function appliedNotice(adjusted: number): string {
  if (adjusted === 0) return 'Conteo aplicado · Sin diferencias';
  return `Conteo aplicado · ${plural(adjusted, 'artículo corregido', 'artículos corregidos')}`;
}
