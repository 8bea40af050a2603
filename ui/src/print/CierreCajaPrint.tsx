// The print view of a cash close (the day's close, or an earlier one reprinted).
import type { CierreCaja } from '../domain/records';
import { PrintDialog } from './PrintDialog';
import { CierreCajaDoc } from './CierreCajaDoc';
import { cierreCaja, CIERRE_TITLE } from './cierreCaja';
import { useShopHeader } from './useShopHeader';

export function CierreCajaPrint({ cierre, onClose }: { cierre: CierreCaja; onClose: () => void }) {
  const shop = useShopHeader(cierre.sucursal_id);
  const model = cierreCaja(cierre, shop);
  return (
    <PrintDialog title={`Imprimir ${CIERRE_TITLE.toLowerCase()}`} kicker={`${cierre.sucursal_nombre} · ${model.dia}`} initialLayout="rollo" onClose={onClose}>
      <CierreCajaDoc model={model} />
    </PrintDialog>
  );
}
