// The line under a patient's name in pickers and cards: document, telephone and
// birth date, the parts that exist joined with " · ".
import type { Cliente } from '../../domain/records';
import { formatPhone } from '../../domain/phone';
import { formatDate } from '../../domain/dates';

export function clienteMeta(c: Pick<Cliente, 'dni' | 'telefono' | 'fecha_nacimiento'>): string {
  return [c.dni ?? '', formatPhone(c.telefono), c.fecha_nacimiento ? formatDate(c.fecha_nacimiento) : '']
    .filter((p) => p !== '')
    .join(' · ');
}
