// The sales page's read: the sales history of the active branch, filtered by text,
// period and unpaid state (the filters travel as options, only when given).
import { keepPreviousData, queryOptions, useQuery } from '@tanstack/react-query';
import { countHistorial, searchHistorial } from '../../ipc/operations';
import type { HistorialEntry } from '../../domain/records';
import { usePagedList } from '../../shell/pagedQuery';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

type Id = string | null;

// The core's own page of the history: 500 sales of a month, else the latest 40.
export function historialPage(from: string, to: string): number {
  return from && to ? 500 : 40;
}

// `limit` only past the first page (the first asks for the core's own page).
export function historialQuery(opticaId: Id, sucursalId: Id, q = '', from = '', to = '', cobro: '' | 'pendiente' = '', limit?: number) {
  return queryOptions({
    queryKey: [...queryKeys.historial(opticaId, sucursalId, q, from, to, cobro), limit ?? null] as const,
    queryFn: () => searchHistorial(q, { ...(from ? { from } : {}), ...(to ? { to } : {}), cobro, ...(limit != null ? { limit } : {}) }),
  });
}

export function useHistorial(q: string, from = '', to = '', cobro: '' | 'pendiente' = '', limit?: number) {
  const { opticaId, sucursalId } = useSucursal();
  return useQuery({ ...historialQuery(opticaId, sucursalId, q, from, to, cobro, limit), placeholderData: keepPreviousData });
}

// The history read a page at a time: the core's own page first, then each next page of
// as many sales after the ones held (only their own rows come back), with the true total
// of the search (shell/pagedQuery.ts).
export function useHistorialPages(q: string, from = '', to = '', cobro: '' | 'pendiente' = '') {
  const { opticaId, sucursalId } = useSucursal();
  const page = historialPage(from, to);
  const filters = { ...(from ? { from } : {}), ...(to ? { to } : {}), cobro };
  return usePagedList<HistorialEntry, number>({
    queryKey: [...queryKeys.historial(opticaId, sucursalId, q, from, to, cobro), 'paginas'],
    page,
    fetchPage: (offset) => searchHistorial(q, offset ? { ...filters, limit: page, offset } : filters),
    nextPosition: (held) => held.length,
    countKey: [...queryKeys.historial(opticaId, sucursalId, q, from, to, cobro), 'total'],
    count: () => countHistorial(q, filters),
  });
}
