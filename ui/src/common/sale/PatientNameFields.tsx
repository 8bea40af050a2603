// "Primer apellido", "Segundo apellido" and "Nombre". The two surnames stay apart on
// screen and travel joined with one blank as `apellido`.
import { useId, type KeyboardEvent } from 'react';
import { joinWords, splitApellidos } from '../../domain/names';

export interface PatientNames {
  primerApellido: string;
  segundoApellido: string;
  nombre: string;
}

export function namesFromCliente(c: { nombre?: string | null; apellido?: string | null }): PatientNames {
  const { primer, segundo } = splitApellidos(c.apellido);
  return { primerApellido: primer, segundoApellido: segundo, nombre: c.nombre ?? '' };
}

export function apellidoOf(n: PatientNames): string {
  return joinWords(n.primerApellido, n.segundoApellido);
}

export function PatientNameFields({ value, onChange, onSubmit, autoFocus }: { value: PatientNames; onChange: (v: PatientNames) => void; onSubmit?: () => void; autoFocus?: boolean }) {
  const id = useId();
  const onKey = (e: KeyboardEvent) => {
    if (onSubmit && e.key === 'Enter') {
      e.preventDefault();
      onSubmit();
    }
  };
  return (
    <div className="patient-names">
      <div className="field-row">
        <div className="field">
          <label htmlFor={`${id}-a1`}>Primer apellido</label>
          <input id={`${id}-a1`} value={value.primerApellido} autoFocus={autoFocus} onKeyDown={onKey} onChange={(e) => onChange({ ...value, primerApellido: e.target.value })} />
        </div>
        <div className="field">
          <label htmlFor={`${id}-a2`}>Segundo apellido</label>
          <input id={`${id}-a2`} value={value.segundoApellido} onKeyDown={onKey} onChange={(e) => onChange({ ...value, segundoApellido: e.target.value })} />
        </div>
      </div>
      <div className="field">
        <label htmlFor={`${id}-n`}>Nombre</label>
        <input id={`${id}-n`} value={value.nombre} onKeyDown={onKey} onChange={(e) => onChange({ ...value, nombre: e.target.value })} />
      </div>
    </div>
  );
}
