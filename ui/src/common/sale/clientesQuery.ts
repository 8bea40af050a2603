// The patient search of the data cache, with the limit as the last part of its key:
// the sale dialog's picker asks for 8 and the patients page for 200 under the same
// text, and one must not be served the other's list. The key still starts with the
// `clientes` prefix, so the data-list invalidation reaches it.
import { queryOptions } from '@tanstack/react-query';
import { searchClientes } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';

export function clientesQuery(opticaId: string | null, q: string, limit: number) {
  return queryOptions({
    queryKey: [...queryKeys.clientes(opticaId, q), limit] as const,
    queryFn: () => searchClientes(q, limit),
  });
}
