// The patient form's fields, shared by the new-patient dialog and the record.
import { PatientNameFields } from '../../common/sale/PatientNameFields';
import { PatientExtraFields } from '../../common/sale/PatientExtraFields';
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
