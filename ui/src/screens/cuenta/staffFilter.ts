// Which members the staff list shows: the status chip, then the search text.
import type { Staff } from '../../domain/records';
import { fullName, joinWords } from '../../domain/names';
import { roleLabel } from '../../domain/vocabulary';
import { searchKey } from '../../domain/fold';

export type StaffStatus = 'all' | 'activo' | 'inactivo';

export const STATUS_CHIPS: readonly { value: StaffStatus; label: string }[] = [
  { value: 'all', label: 'Todos' },
  { value: 'activo', label: 'Activos' },
  { value: 'inactivo', label: 'Desactivadas' },
];

export function passesStatus(member: Staff, status: StaffStatus): boolean {
  if (status === 'activo') return member.activo === 1;
  if (status === 'inactivo') return member.activo !== 1;
  return true;
}

// Digits in the search look in the DNI and the phone first; otherwise the text is
// looked for in the name, the document, the phone and the role label together.
export function matchesStaffSearch(member: Staff, search: string): boolean {
  const t = searchKey(search.trim());
  if (t === '') return true;
  const d = t.replace(/\D/g, '');
  if (d !== '' && ((member.dni ?? '').includes(d) || (member.telefono ?? '').includes(d))) return true;
  const haystack = searchKey(joinWords(fullName(member), member.nombre, member.apellido, member.dni, member.telefono, roleLabel(member.role)));
  return haystack.includes(t);
}

// The owner of the shop as the staff page sees it: the first member with that role.
export function ownerOf(list: readonly Staff[]): Staff | null {
  return list.find((s) => s.role === 'dueno') ?? null;
}
