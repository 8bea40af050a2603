// The rules of the stock entry's supplier part, kept pure so they can be checked on
// their own: the two modes and what a switch carries over, and the texts it shows.
import type { Proveedor } from '../../domain/records';

export type SupplierMode = 'existente' | 'nuevo';

export interface SupplierPart {
  mode: SupplierMode;
  query: string;
  picked: Proveedor | null;
  nombre: string;
  telefono: string;
}

export const EMPTY_SUPPLIER: SupplierPart = { mode: 'existente', query: '', picked: null, nombre: '', telefono: '' };

export const COMPLETA_NOMBRE_PROVEEDOR = 'Completa el nombre del proveedor';

// Switching modes carries the typed text across, so a person who searched for a
// supplier that is not there does not type the name twice.
export function switchSupplierMode(s: SupplierPart, next: SupplierMode): SupplierPart {
  if (next === s.mode) return s;
  if (next === 'nuevo') {
    const carry = !s.picked && s.query.trim() !== '' && s.nombre.trim() === '';
    return { ...s, mode: 'nuevo', picked: null, nombre: carry ? s.query.trim() : s.nombre };
  }
  const carry = !s.picked && s.nombre.trim() !== '';
  return { ...s, mode: 'existente', query: carry ? s.nombre.trim() : s.query };
}

export function pickSupplier(s: SupplierPart, p: Proveedor): SupplierPart {
  return { ...s, mode: 'existente', picked: p, query: p.nombre };
}

export function unpickSupplier(s: SupplierPart): SupplierPart {
  return { ...s, picked: null, query: s.picked ? s.picked.nombre : s.query };
}

export const ELIGE_PROVEEDOR = 'Elige el proveedor de la lista o registra uno nuevo';

// The supplier an entry is saved with. A typed search that names one listed supplier
// exactly (blanks and case aside) is that supplier, clicked or not; any other text
// left in the search box is not a choice, and saving it as "no supplier" would lose
// what the person meant: `undefined` asks for a choice.
export function chosenSupplier(s: SupplierPart, listed: readonly Proveedor[]): Proveedor | null | undefined {
  if (s.mode !== 'existente') return null;
  if (s.picked) return s.picked;
  const typed = s.query.trim().toLocaleLowerCase('es');
  if (typed === '') return null;
  const same = listed.filter((p) => p.nombre.trim().toLocaleLowerCase('es') === typed);
  return same.length === 1 ? same[0] : undefined;
}

export function ingresoNotice(cantidad: number, nombre: string): string {
  return `Ingreso: +${cantidad} · ${nombre}`;
}
