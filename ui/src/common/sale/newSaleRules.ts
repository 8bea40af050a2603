// The checks of the new-sale dialog, in the order the counter meets them. Each gives
// the message to show and the step to send the user to, or null when it passes.
import type { Cliente, Item } from '../../domain/records';
import { isMontura } from '../../domain/vocabulary';
import { joinWords, splitApellidos, splitFullName } from '../../domain/names';
import type { PatientNames } from './PatientNameFields';

export type SaleStep = 'cliente' | 'montura' | 'lunas' | 'graduacion';
export type PatientMode = 'existente' | 'nuevo';

export const ELIGE_CLIENTE = 'Elige un cliente existente';
export const COMPLETA_NOMBRE = 'Completa primer apellido y nombre';
export const ELIGE_MONTURA = 'Elige una montura';
export const CONFIRMA_COBRO = 'Confirma que el cliente pagó, o vacía el cobro.';

export interface StepError {
  message: string;
  step: SaleStep;
}

export function patientCheck(mode: PatientMode, chosen: Cliente | null, names: PatientNames): StepError | null {
  if (mode === 'existente' && !chosen) return { message: ELIGE_CLIENTE, step: 'cliente' };
  if (mode === 'nuevo' && (names.nombre.trim() === '' || names.primerApellido.trim() === '')) {
    return { message: COMPLETA_NOMBRE, step: 'cliente' };
  }
  return null;
}

// The core's line rules on the one line of the sale (quantity 1, the frame's listed
// stock), so a frame that cannot be sold is refused before anything is written.
export function frameLineCheck(frame: Pick<Item, 'nombre' | 'plantilla' | 'stock_actual'> | null): StepError | null {
  if (!frame) return { message: ELIGE_MONTURA, step: 'montura' };
  if (!isMontura(frame.plantilla)) return { message: `${frame.nombre} no es una montura`, step: 'montura' };
  const stock = frame.stock_actual ?? 0;
  // A ledger below zero is an empty shelf with pieces missing, as the stock badge shows it.
  if (stock < 0) return { message: `Solo hay 0 de ${frame.nombre} (faltan ${-stock})`, step: 'montura' };
  if (1 > stock) return { message: `Solo hay ${stock} de ${frame.nombre}`, step: 'montura' };
  return null;
}

// Switching to "Cliente nuevo" with a typed name: the first word is the given name,
// the rest the surnames; a field the user already filled is left alone.
export function namesFromSearch(text: string, names: PatientNames): PatientNames {
  const { nombre, apellido } = splitFullName(text);
  const { primer, segundo } = splitApellidos(apellido);
  return {
    nombre: names.nombre.trim() === '' ? nombre : names.nombre,
    primerApellido: names.primerApellido.trim() === '' ? primer : names.primerApellido,
    segundoApellido: names.segundoApellido.trim() === '' ? segundo : names.segundoApellido,
  };
}

export function typedFullName(names: PatientNames): string {
  return joinWords(names.nombre, names.primerApellido, names.segundoApellido);
}
