// The print view of a sale's ticket.
import type { Gafa } from '../domain/records';
import { fullName } from '../domain/names';
import { PrintDialog } from './PrintDialog';
import { SaleTicket } from './SaleTicket';
import { saleTicket, TICKET_TITLE } from './ticket';
import { useShopHeader } from './useShopHeader';

export function SaleTicketPrint({ gafa, onClose }: { gafa: Gafa; onClose: () => void }) {
  const shop = useShopHeader(gafa.sucursal_id);
  const model = saleTicket(gafa, shop);
  return (
    <PrintDialog title={`Imprimir ${TICKET_TITLE.toLowerCase()}`} kicker={fullName(gafa.cliente)} onClose={onClose}>
      <SaleTicket model={model} />
    </PrintDialog>
  );
}
