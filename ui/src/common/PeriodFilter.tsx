// Month and year selects; a period applies only when both are chosen.
import { MONTHS, monthRangeIfChosen, type MonthRange } from '../domain/dates';

export interface Period {
  month: string;
  year: string;
}

export function periodRange(p: Period): MonthRange | null {
  return monthRangeIfChosen(p.year, p.month);
}

export function yearOptions(now: Date = new Date()): number[] {
  const y = now.getFullYear();
  return Array.from({ length: 8 }, (_, i) => y - i);
}

export function PeriodFilter({ value, onChange, now }: { value: Period; onChange: (p: Period) => void; now?: Date }) {
  return (
    <div className="period-filter">
      <select aria-label="Mes" value={value.month} onChange={(e) => onChange({ ...value, month: e.target.value })}>
        <option value="">Mes</option>
        {MONTHS.map((m, i) => (
          <option key={m} value={String(i + 1)}>
            {m}
          </option>
        ))}
      </select>
      <select aria-label="Año" value={value.year} onChange={(e) => onChange({ ...value, year: e.target.value })}>
        <option value="">Año</option>
        {yearOptions(now).map((y) => (
          <option key={y} value={String(y)}>
            {y}
          </option>
        ))}
      </select>
    </div>
  );
}
