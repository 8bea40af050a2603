// The patient form's fields: the new-patient dialog, the patient record and the new
// sale's "Cliente nuevo".
import { PatientNameFields } from './PatientNameFields';
import { PatientExtraFields } from './PatientExtraFields';
import type { PatientForm } from './patientForm';

export function PatientFormFields({ value, onChange, onSubmit }: { value: PatientForm; onChange: (f: PatientForm) => void; onSubmit?: () => void }) {
  return (
    <div className="patient-form">
      <PatientNameFields value={value.names} onChange={(names) => onChange({ ...value, names })} onSubmit={onSubmit} autoFocus />
      <PatientExtraFields
        dni={value.dni}
        onDni={(dni) => onChange({ ...value, dni })}
        telefono={value.telefono}
        onTelefono={(telefono) => onChange({ ...value, telefono })}
        fechaNacimiento={value.fechaNacimiento}
        onFechaNacimiento={(fechaNacimiento) => onChange({ ...value, fechaNacimiento })}
      />
    </div>
  );
}
