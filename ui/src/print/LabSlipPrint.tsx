// The print view of a lab order's slip. An order made from a sale reads that sale for
// its lenses and prescription; while it is read the slip shows the order alone and
// printing waits; a failed read shows its error and nothing is printed.
import { useQuery } from '@tanstack/react-query';
import type { Encargo } from '../domain/records';
import { getGafa } from '../ipc/operations';
import { queryKeys } from '../shell/queryKeys';
import { PrintDialog } from './PrintDialog';
import { LabSlip } from './LabSlip';
import { labSlip, SLIP_TITLE } from './ticket';
import { useShopHeader } from './useShopHeader';
import { errorMessage } from '../ipc/errors';

export function LabSlipPrint({ encargo, onClose }: { encargo: Encargo; onClose: () => void }) {
  const shop = useShopHeader(encargo.sucursal_id);
  const gafaId = encargo.gafa_id ?? '';
  const sale = useQuery({ queryKey: queryKeys.gafa(gafaId), queryFn: () => getGafa(gafaId), enabled: !!gafaId });
  const model = labSlip(encargo, sale.data ?? null, shop);
  return (
    <PrintDialog title={`Imprimir ${SLIP_TITLE.toLowerCase()}`} kicker={encargo.ticket} loading={!!gafaId && sale.isPending && !sale.isError}
      error={gafaId && sale.isError ? `No se pudo leer la venta de este encargo: ${errorMessage(sale.error)}` : null}
      onClose={onClose}>
      <LabSlip model={model} />
    </PrintDialog>
  );
}
