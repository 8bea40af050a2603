// The print view of a lab order's slip. An order made from a sale reads that sale for
// its lenses and prescription; while it is read (or when it is gone) the slip shows
// the order alone.
import { useQuery } from '@tanstack/react-query';
import type { Encargo } from '../domain/records';
import { getGafa } from '../ipc/operations';
import { queryKeys } from '../shell/queryKeys';
import { PrintDialog } from './PrintDialog';
import { LabSlip } from './LabSlip';
import { labSlip, SLIP_TITLE } from './ticket';
import { useShopHeader } from './useShopHeader';

export function LabSlipPrint({ encargo, onClose }: { encargo: Encargo; onClose: () => void }) {
  const shop = useShopHeader(encargo.sucursal_id);
  const gafaId = encargo.gafa_id ?? '';
  const sale = useQuery({ queryKey: queryKeys.gafa(gafaId), queryFn: () => getGafa(gafaId), enabled: !!gafaId });
  const model = labSlip(encargo, sale.data ?? null, shop);
  return (
    <PrintDialog title={`Imprimir ${SLIP_TITLE.toLowerCase()}`} kicker={encargo.ticket} loading={!!gafaId && sale.isPending} onClose={onClose}>
      <LabSlip model={model} />
    </PrintDialog>
  );
}
