// Which suppliers a typed text finds: by name, by the digits of the stored phone, or
// by the phone as shown. Shared by the stock entry's supplier picker and the
// catalog's supplier tab (which also looks at the notes).
import type { Proveedor } from '../domain/records';
import { formatPhone } from '../domain/phone';
import { searchKey } from '../domain/fold';

export function proveedorMatches(p: Pick<Proveedor, 'nombre' | 'telefono'>, text: string): boolean {
  const t = searchKey(text.trim());
  if (t === '') return true;
  if (searchKey(p.nombre).includes(t)) return true;
  const d = t.replace(/\D/g, '');
  if (d !== '' && (p.telefono ?? '').includes(d)) return true;
  return formatPhone(p.telefono).toLowerCase().includes(t);
}

// The catalog's supplier filter: the same rule, or the notes.
export function proveedorMatchesWithNotes(p: Pick<Proveedor, 'nombre' | 'telefono' | 'notas'>, text: string): boolean {
  const t = searchKey(text.trim());
  return proveedorMatches(p, t) || searchKey(p.notas).includes(t);
}

// The detail line of a supplier: the shown phone and the notes, the non-empty ones.
export function proveedorDetail(p: Pick<Proveedor, 'telefono' | 'notas'>): string {
  return [formatPhone(p.telefono), (p.notas ?? '').trim()].filter((s) => s !== '').join(' · ');
}
