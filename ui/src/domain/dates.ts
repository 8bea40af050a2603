// Dates and times for display. Every day boundary, hour and month range is taken in
// the machine's local time zone; stored instants are ISO-8601 UTC text.

export const MONTHS = [
  'Enero', 'Febrero', 'Marzo', 'Abril', 'Mayo', 'Junio',
  'Julio', 'Agosto', 'Septiembre', 'Octubre', 'Noviembre', 'Diciembre',
] as const;

export const SHORT_MONTHS = ['ene', 'feb', 'mar', 'abr', 'may', 'jun', 'jul', 'ago', 'set', 'oct', 'nov', 'dic'] as const;

const DAY_MS = 86_400_000;
const pad2 = (n: number) => String(n).padStart(2, '0');

export interface MonthRange {
  from: string;
  to: string;
}

export function monthRange(year: number, month: number): MonthRange {
  return {
    from: new Date(year, month - 1, 1).toISOString(),
    to: new Date(year, month, 1).toISOString(),
  };
}

export function monthRangeIfChosen(
  year: number | string | null | undefined,
  month: number | string | null | undefined,
): MonthRange | null {
  if (year === '' || year == null || month === '' || month == null) return null;
  const y = Number(year);
  const m = Number(month);
  if (!Number.isInteger(y) || !Number.isInteger(m)) return null;
  return monthRange(y, m);
}

// Readable forms: a calendar date alone (midnight UTC, as the ISO standard reads it);
// a date and time with "T", optional seconds and fraction, and an optional zone ("Z"
// or ±HH:MM), local time when no zone is given; and the database's own form with a
// blank instead of "T", which SQLite writes in UTC.
const TIMESTAMP =
  /^(\d{4})-(\d{2})-(\d{2})(?:([T ])(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?\s*(Z|[+-]\d{2}:?\d{2})?)?$/i;

export function parseTimestamp(text: string | null | undefined): Date | null {
  if (typeof text !== 'string') return null;
  const m = TIMESTAMP.exec(text.trim());
  if (!m) return null;
  const [, ys, mos, ds, sep, hs, mis, ss, frac, zone] = m;
  const y = Number(ys);
  const mo = Number(mos);
  const d = Number(ds);
  const h = hs ? Number(hs) : 0;
  const mi = mis ? Number(mis) : 0;
  const s = ss ? Number(ss) : 0;
  const ms = frac ? Math.floor(Number(('0.' + frac)) * 1000) : 0;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || s > 60) return null;
  let t: number;
  if (!hs || zone || sep === ' ') {
    t = Date.UTC(y, mo - 1, d, h, mi, s, ms);
    if (zone && zone.toUpperCase() !== 'Z') {
      const sign = zone[0] === '-' ? -1 : 1;
      const digits = zone.slice(1).replace(':', '');
      t -= sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2, 4))) * 60_000;
    }
  } else {
    t = new Date(y, mo - 1, d, h, mi, s, ms).getTime();
  }
  const out = new Date(t);
  return Number.isNaN(out.getTime()) ? null : out;
}

function localMidnight(d: Date): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

export function parseLocalDate(text: string | null | undefined): Date | null {
  if (typeof text !== 'string') return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (m) {
    const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    return Number.isNaN(d.getTime()) ? null : d;
  }
  const instant = parseTimestamp(text);
  return instant ? localMidnight(instant) : null;
}

export function shortDate(instant: Date, withYear = false): string {
  const base = `${instant.getDate()} ${SHORT_MONTHS[instant.getMonth()]}`;
  return withYear ? `${base} ${instant.getFullYear()}` : base;
}

export function clockTime(instant: Date): string {
  return `${pad2(instant.getHours())}:${pad2(instant.getMinutes())}`;
}

export function dayDifference(a: Date, b: Date): number {
  return Math.round((localMidnight(a).getTime() - localMidnight(b).getTime()) / DAY_MS);
}

export function formatDate(text: string): string {
  const d = /^\d{4}-\d{2}-\d{2}$/.test(text) ? parseLocalDate(text) : parseTimestamp(text);
  return d ? shortDate(d, true) : text;
}

export interface RelativeDay {
  date: string;
  time: string;
}

export function relativeDay(text: string, now: Date = new Date()): RelativeDay {
  const d = parseTimestamp(text);
  if (!d) return { date: text, time: '' };
  const diff = dayDifference(d, now);
  const date =
    diff === 0 ? 'Hoy' : diff === -1 ? 'Ayer' : shortDate(d, d.getFullYear() !== now.getFullYear());
  return { date, time: clockTime(d) };
}

export function formatWhen(text: string, now: Date = new Date()): string {
  const r = relativeDay(text, now);
  return r.time ? `${r.date} ${r.time}` : r.date;
}

export function localDateKey(text: string): string {
  const d = parseTimestamp(text);
  if (!d) return text;
  return `${String(d.getFullYear()).padStart(4, '0')}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

export interface DayGroup<T> {
  date: string;
  items: T[];
}

export function groupByDay<T>(list: readonly T[], timestampOf: (x: T) => string, now: Date = new Date()): DayGroup<T>[] {
  const groups = new Map<string, DayGroup<T>>();
  for (const element of list) {
    const ts = timestampOf(element);
    const key = localDateKey(ts);
    let group = groups.get(key);
    if (!group) {
      group = { date: relativeDay(ts, now).date, items: [] };
      groups.set(key, group);
    }
    group.items.push(element);
  }
  return [...groups.values()];
}

export function daysFromToday(text: string, now: Date = new Date()): number | null {
  const d = parseLocalDate(text);
  if (!d) return null;
  return Math.round((d.getTime() - localMidnight(now).getTime()) / DAY_MS);
}
