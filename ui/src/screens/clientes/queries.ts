// The patient record's read: his sales.
import { useQuery } from '@tanstack/react-query';
import { listGafasForCliente } from '../../ipc/operations';
import { queryKeys } from '../../shell/queryKeys';

export function useGafas(clienteId: string | null) {
  return useQuery({
    queryKey: queryKeys.gafas(clienteId ?? ''),
    queryFn: () => listGafasForCliente(clienteId ?? ''),
    enabled: !!clienteId,
  });
}
