// The prescription of both eyes, four numbers each.
import { useId } from 'react';
import type { Rx, RxEye } from '../../domain/records';
import { NumberInput } from '../NumberInput';

const FIELDS: { key: keyof RxEye; label: string; step?: number; min?: number; max?: number }[] = [
  { key: 'esfera', label: 'Esfera', step: 0.25 },
  { key: 'cilindro', label: 'Cilindro', step: 0.25 },
  { key: 'eje', label: 'Eje', min: 0, max: 180 },
  { key: 'adicion', label: 'Adición', step: 0.25, min: 0 },
];

function EyeGroup({ legend, eye, onChange }: { legend: string; eye: RxEye; onChange: (e: RxEye) => void }) {
  const id = useId();
  return (
    <fieldset className="rx-eye">
      <legend>{legend}</legend>
      {FIELDS.map((f) => (
        <div className="field" key={f.key}>
          <label htmlFor={`${id}-${f.key}`}>{f.label}</label>
          <NumberInput id={`${id}-${f.key}`} value={eye[f.key]} step={f.step} min={f.min} max={f.max} onChange={(v) => onChange({ ...eye, [f.key]: v })} />
        </div>
      ))}
    </fieldset>
  );
}

export function RxFields({ value, onChange }: { value: Rx; onChange: (rx: Rx) => void }) {
  return (
    <div className="rx-fields">
      <EyeGroup legend="OD" eye={value.od} onChange={(od) => onChange({ ...value, od })} />
      <EyeGroup legend="OI" eye={value.oi} onChange={(oi) => onChange({ ...value, oi })} />
    </div>
  );
}
