// The reports' reads: one entry per section and options. Read again each time the page
// is shown (the figures move with every sale), the previous figures kept meanwhile.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { getReporte, type ReporteOptions } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

export function useReporte(seccion: string, options: ReporteOptions, enabled: boolean) {
  const { opticaId } = useSucursal();
  return useQuery({
    queryKey: queryKeys.reporte(opticaId, seccion, options.desde, options.hasta, options.sucursalId, options.agrupar),
    queryFn: () => getReporte(seccion, options),
    enabled,
    staleTime: 0,
    placeholderData: keepPreviousData,
  });
}
