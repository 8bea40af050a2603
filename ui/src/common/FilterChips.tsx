// Pill toggles acting as a tab list; exactly one is selected.
export interface Chip<T extends string> {
  value: T;
  label: string;
}

export function FilterChips<T extends string>({ label, chips, value, onChange }: { label: string; chips: readonly Chip<T>[]; value: T; onChange: (v: T) => void }) {
  return (
    <div className="chips" role="tablist" aria-label={label}>
      {chips.map((c) => (
        <button
          key={c.value}
          type="button"
          role="tab"
          aria-selected={c.value === value}
          className={c.value === value ? 'chip is-selected' : 'chip'}
          onClick={() => onChange(c.value)}
        >
          {c.label}
        </button>
      ))}
    </div>
  );
}
