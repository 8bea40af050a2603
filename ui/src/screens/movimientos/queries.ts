// The movements page's read: the active branch's stock movements by text, type and
// period. `limit` follows from the period (a whole month, or the latest rows), so it
// is not part of the key; the previous rows stay while a new filter is read.
import { keepPreviousData, queryOptions, useQuery } from '@tanstack/react-query';
import { listMovements } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

type Id = string | null;

export function movementsQuery(opticaId: Id, sucursalId: Id, q = '', tipo = '', from = '', to = '', limit?: number) {
  return queryOptions({
    queryKey: queryKeys.movements(opticaId, sucursalId, q, tipo, from, to),
    queryFn: () =>
      listMovements({
        ...(q ? { q } : {}), ...(tipo ? { tipo } : {}), ...(from ? { from } : {}), ...(to ? { to } : {}),
        ...(limit != null ? { limit } : {}),
      }),
  });
}

export function useMovements(q: string, tipo = '', from = '', to = '', limit?: number) {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery({ ...movementsQuery(opticaId, sucursalId, q, tipo, from, to, limit), placeholderData: keepPreviousData });
}
