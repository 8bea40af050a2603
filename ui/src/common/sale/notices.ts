// The notice after a new sale, on the sales page and on the patients page.
import type { Cliente } from '../../domain/records';
import { fullName } from '../../domain/names';

export function ventaRegistrada(cliente: Cliente | null | undefined): string {
  return `Venta registrada · ${(cliente && fullName(cliente)) || 'Cliente'}`;
}
