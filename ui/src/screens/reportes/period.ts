// The period picker's presets and the options every report is asked with. Days are
// local calendar days ("AAAA-MM-DD"), both included, as the core reads them.
import type { ReporteAgrupar, ReporteOptions } from '../../ipc/operations';

export type PresetId = 'hoy' | 'semana' | 'mes' | 'mes-pasado' | '30-dias' | 'anio' | 'otro';

export const PRESETS: readonly { id: PresetId; label: string }[] = [
  { id: 'hoy', label: 'Hoy' },
  { id: 'semana', label: 'Esta semana' },
  { id: 'mes', label: 'Este mes' },
  { id: 'mes-pasado', label: 'Mes pasado' },
  { id: '30-dias', label: 'Últimos 30 días' },
  { id: 'anio', label: 'Este año' },
  { id: 'otro', label: 'Otro periodo' },
];

export const GROUPINGS: readonly { id: ReporteAgrupar; label: string }[] = [
  { id: 'dia', label: 'Día' },
  { id: 'semana', label: 'Semana' },
  { id: 'mes', label: 'Mes' },
];

export function dayKey(d: Date): string {
  const mm = String(d.getMonth() + 1).padStart(2, '0');
  const dd = String(d.getDate()).padStart(2, '0');
  return `${d.getFullYear()}-${mm}-${dd}`;
}

// The days of a preset, from `now` (local time). Weeks start on Monday.
export function presetDays(id: PresetId, now: Date = new Date()): { desde: string; hasta: string } {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const today = dayKey(now);
  switch (id) {
    case 'hoy':
      return { desde: today, hasta: today };
    case 'semana':
      return { desde: dayKey(new Date(y, m, d - ((now.getDay() + 6) % 7))), hasta: today };
    case 'mes-pasado':
      return { desde: dayKey(new Date(y, m - 1, 1)), hasta: dayKey(new Date(y, m, 0)) };
    case '30-dias':
      return { desde: dayKey(new Date(y, m, d - 29)), hasta: today };
    case 'anio':
      return { desde: dayKey(new Date(y, 0, 1)), hasta: today };
    default:
      return { desde: dayKey(new Date(y, m, 1)), hasta: today };
  }
}

// A sensible grouping for a period: days up to two months, weeks up to half a year.
export function groupingFor(desde: string, hasta: string): ReporteAgrupar {
  const a = Date.parse(desde);
  const b = Date.parse(hasta);
  if (!Number.isFinite(a) || !Number.isFinite(b)) return 'dia';
  const days = (b - a) / 86_400_000;
  if (days <= 62) return 'dia';
  if (days <= 186) return 'semana';
  return 'mes';
}

export function reportOptions(desde: string, hasta: string, sucursalId: string, agrupar: ReporteAgrupar): ReporteOptions {
  const o: ReporteOptions = { agrupar };
  if (desde) o.desde = desde;
  if (hasta) o.hasta = hasta;
  if (sucursalId) o.sucursalId = sucursalId;
  return o;
}
