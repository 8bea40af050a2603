import { useId, type KeyboardEvent } from 'react';
import { PhoneInput } from '../PhoneInput';

// "DNI" with its hint, "Teléfono" and "Fecha de nacimiento": the rest of a patient's
// form, here and in the patients screen.
export function PatientExtraFields(p: {
  dni: string;
  onDni: (v: string) => void;
  telefono: string;
  onTelefono: (v: string) => void;
  fechaNacimiento: string;
  onFechaNacimiento: (v: string) => void;
  onEnter?: () => void;
}) {
  const id = useId();
  const onKey = (e: KeyboardEvent) => {
    if (p.onEnter && e.key === 'Enter') {
      e.preventDefault();
      p.onEnter();
    }
  };
  return (
    <>
      <div className="field">
        <label htmlFor={`${id}-dni`}>DNI</label>
        <input id={`${id}-dni`} value={p.dni} onChange={(e) => p.onDni(e.target.value)} onKeyDown={onKey} aria-describedby={`${id}-hint`} />
        <span id={`${id}-hint`} className="field-hint muted">DNI (8 dígitos) o carnet de extranjería</span>
      </div>
      <div className="field-row">
        <div className="field">
          <label htmlFor={`${id}-tel`}>Teléfono</label>
          <PhoneInput id={`${id}-tel`} value={p.telefono} onChange={p.onTelefono} onKeyDown={onKey} />
        </div>
        <div className="field">
          <label htmlFor={`${id}-fecha`}>Fecha de nacimiento</label>
          <input id={`${id}-fecha`} type="date" value={p.fechaNacimiento} onChange={(e) => p.onFechaNacimiento(e.target.value)} onKeyDown={onKey} />
        </div>
      </div>
    </>
  );
}
