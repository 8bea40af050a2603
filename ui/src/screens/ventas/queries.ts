// The sales page's read: the sales history of the active branch, filtered by text,
// period and unpaid state (the filters travel as options, only when given).
import { queryOptions, useQuery } from '@tanstack/react-query';
import { searchHistorial } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

type Id = string | null;

export function historialQuery(opticaId: Id, sucursalId: Id, q = '', from = '', to = '', cobro: '' | 'pendiente' = '') {
  return queryOptions({
    queryKey: queryKeys.historial(opticaId, sucursalId, q, from, to, cobro),
    queryFn: () => searchHistorial(q, { ...(from ? { from } : {}), ...(to ? { to } : {}), cobro }),
  });
}

export function useHistorial(q: string, from = '', to = '', cobro: '' | 'pendiente' = '') {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery(historialQuery(opticaId, sucursalId, q, from, to, cobro));
}
