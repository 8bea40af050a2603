// How a report's cell reads on the screen (the CSV file keeps the plain values).
import type { ReporteAgrupar, ReporteTipo, ReporteValor } from '../../ipc/operations';
import { formatDate, parseLocalDate, shortDate, SHORT_MONTHS } from '../../domain/dates';
import { formatMoney } from '../../domain/money';

// A bucket's name: "5 mar 2026", "Sem. 2 mar 2026", "mar 2026".
export function periodLabel(key: string, agrupar: ReporteAgrupar): string {
  if (/^\d{4}-\d{2}$/.test(key)) {
    const month = Number(key.slice(5, 7));
    return `${SHORT_MONTHS[month - 1] ?? key.slice(5, 7)} ${key.slice(0, 4)}`;
  }
  const day = parseLocalDate(key);
  if (!day) return key;
  return agrupar === 'semana' ? `Sem. ${shortDate(day, true)}` : shortDate(day, true);
}

export function cellText(v: ReporteValor, tipo: ReporteTipo, agrupar: ReporteAgrupar): string {
  if (v === null || v === undefined) return '';
  switch (tipo) {
    case 'dinero':
      return formatMoney(v);
    case 'numero':
      return typeof v === 'number' ? v.toLocaleString('es-PE') : String(v);
    case 'fecha':
      return formatDate(String(v));
    case 'periodo':
      return periodLabel(String(v), agrupar);
    default:
      return String(v);
  }
}

// Axis figures: "S/ 1,2 mil" would crowd a small chart; whole soles with "k" past a thousand.
export function axisMoney(v: number): string {
  if (Math.abs(v) >= 1_000_000) return `${(v / 1_000_000).toLocaleString('es-PE', { maximumFractionDigits: 1 })} M`;
  if (Math.abs(v) >= 1000) return `${(v / 1000).toLocaleString('es-PE', { maximumFractionDigits: 1 })} k`;
  return v.toLocaleString('es-PE', { maximumFractionDigits: 0 });
}
