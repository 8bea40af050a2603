// The cash page's reads: one day of one branch (null: the active branch), and the
// closes of the member's branch or, for the owner, of the chosen branch or every one.
import { useQuery } from '@tanstack/react-query';
import { getCaja, listCierresCaja } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';
import { useSucursal } from '../../shell/SucursalProvider';

export function useCaja(sucursalId: string | null, dia: string) {
  const { opticaId, sucursalId: active } = useSucursal();
  return useQuery({
    queryKey: queryKeys.caja(opticaId, sucursalId ?? active, dia),
    queryFn: () => getCaja({ sucursalId, dia }),
    enabled: !!active,
  });
}

export function useCierres(sucursalId: string | null, everyBranch: boolean) {
  const { opticaId, sucursalId: active } = useSucursal();
  const filter = everyBranch ? null : sucursalId;
  return useQuery({
    queryKey: queryKeys.cierres(opticaId, everyBranch ? '*' : (sucursalId ?? active)),
    queryFn: () => listCierresCaja({ sucursalId: filter }),
    enabled: !!active,
  });
}
