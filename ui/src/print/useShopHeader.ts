// The shop's name, contact data and the named branch, for the head of a printed page.
import { useSucursal } from '../shell/SucursalProvider';
import type { ShopHeader } from './ticket';

export function useShopHeader(sucursalId: string | null | undefined): ShopHeader {
  const { opticaNombre, opticaTelefono, opticaEmail, sucursales, activeSucursal } = useSucursal();
  const sucursal = sucursales.find((s) => s.id === sucursalId) ?? (sucursalId ? null : activeSucursal);
  return { nombre: opticaNombre, telefono: opticaTelefono, email: opticaEmail, sucursal: sucursal?.nombre ?? '' };
}
