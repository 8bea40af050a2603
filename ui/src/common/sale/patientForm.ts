// The patient form, one value wherever a patient is written (the new-patient dialog,
// the patient record, a new sale's new patient): the three name fields, DNI,
// telephone and birth date, as typed. The notes are neither shown nor sent.
import type { Cliente } from '../../domain/records';
import { formatPhone } from '../../domain/phone';
import { apellidoOf, namesFromCliente, type PatientNames } from './PatientNameFields';

export interface PatientForm {
  names: PatientNames;
  dni: string;
  telefono: string;
  fechaNacimiento: string;
}

export const EMPTY_FORM: PatientForm = {
  names: { primerApellido: '', segundoApellido: '', nombre: '' },
  dni: '',
  telefono: '',
  fechaNacimiento: '',
};

export function formFromCliente(c: Cliente): PatientForm {
  return {
    names: namesFromCliente(c),
    dni: c.dni ?? '',
    telefono: formatPhone(c.telefono),
    fechaNacimiento: c.fecha_nacimiento ?? '',
  };
}

// "Guardar" waits for the given name and the first surname.
export function formComplete(f: PatientForm): boolean {
  return f.names.nombre.trim() !== '' && f.names.primerApellido.trim() !== '';
}

export function formPatch(f: PatientForm) {
  return {
    nombre: f.names.nombre,
    apellido: apellidoOf(f.names),
    dni: f.dni,
    telefono: f.telefono,
    fechaNacimiento: f.fechaNacimiento,
  };
}
