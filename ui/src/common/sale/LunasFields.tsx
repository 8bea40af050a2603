// Lens details: focus type, material and price. "—" removes a field; an emptied
// price removes `precio`.
import { useId, useState } from 'react';
import type { Lunas } from '../../domain/records';
import { LENS_FOCUS_TYPES, LENS_MATERIALS } from '../../domain/vocabulary';
import { parseNumberInput } from '../../domain/numberInput';

export function withLunasField(lunas: Lunas, key: 'tipo_foco' | 'material', value: string): Lunas {
  const next = { ...lunas };
  if (value === '') delete next[key];
  else next[key] = value;
  return next;
}

export function withLunasPrice(lunas: Lunas, text: string): Lunas {
  const next = { ...lunas };
  if (text.trim() === '') delete next.precio;
  else next.precio = parseNumberInput(text, lunas.precio ?? 0);
  return next;
}

// A sale stored before the name took its accent shows under the current name (the
// core takes the former one as the same choice).
const FORMER_FOCUS: Record<string, string> = { 'Multifocal estandar': 'Multifocal estándar' };

export function LunasFields({ value, onChange }: { value: Lunas; onChange: (l: Lunas) => void }) {
  const id = useId();
  const [priceText, setPriceText] = useState(value.precio === undefined ? '' : String(value.precio));
  return (
    <div className="lunas-fields">
      <div className="field">
        <label htmlFor={`${id}-foco`}>Tipo de foco</label>
        <select id={`${id}-foco`} value={FORMER_FOCUS[value.tipo_foco ?? ''] ?? value.tipo_foco ?? ''} onChange={(e) => onChange(withLunasField(value, 'tipo_foco', e.target.value))}>
          <option value="">—</option>
          {LENS_FOCUS_TYPES.map((t) => (
            <option key={t} value={t}>{t}</option>
          ))}
        </select>
      </div>
      <div className="field">
        <label htmlFor={`${id}-mat`}>Material</label>
        <select id={`${id}-mat`} value={value.material ?? ''} onChange={(e) => onChange(withLunasField(value, 'material', e.target.value))}>
          <option value="">—</option>
          {LENS_MATERIALS.map((t) => (
            <option key={t} value={t}>{t}</option>
          ))}
        </select>
      </div>
      <div className="field">
        <label htmlFor={`${id}-precio`}>Precio (S/)</label>
        <input
          id={`${id}-precio`}
          type="number"
          inputMode="decimal"
          min={0}
          step={0.01}
          value={priceText}
          onChange={(e) => {
            setPriceText(e.target.value);
            onChange(withLunasPrice(value, e.target.value));
          }}
        />
      </div>
    </div>
  );
}
