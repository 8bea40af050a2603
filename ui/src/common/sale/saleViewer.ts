// Who may do what in the sale dialogs, from the current staff member shown in the
// header (none when the stored one is not an active member). These rules only decide
// what is offered; the core checks every call again.
import { useActor } from '../../start/ActorGate';
import { useSucursal } from '../../shell/SucursalProvider';
import type { Role } from '../../domain/records';

// Roles whose capabilities include taking payments (venta.cobro).
const COBRO_ROLES: readonly Role[] = ['dueno', 'vendedor'];

export interface SaleViewer {
  canCobro: boolean;
  canAnular: boolean;
  canUndo: boolean;
}

export function saleViewer(role: Role | null, pinRequired: boolean, allowUndo: boolean): SaleViewer {
  return {
    // With nobody chosen and no PIN asked, the implicit owner acts.
    canCobro: role ? COBRO_ROLES.includes(role) : !pinRequired,
    canAnular: role === 'dueno',
    canUndo: allowUndo && role === 'dueno',
  };
}

export function useSaleViewer(): SaleViewer {
  const { current, pinRequired } = useActor();
  const { allowUndo } = useSucursal();
  return saleViewer(current?.role ?? null, pinRequired, allowUndo);
}
