// The shop's name, RUC, contact data and the named branch with its address and phone,
// for the head of a printed page.
import { formatPhone } from '../domain/phone';
import { useSucursal } from '../shell/SucursalProvider';
import type { ShopHeader } from './ticket';

export function useShopHeader(sucursalId: string | null | undefined): ShopHeader {
  const { opticaNombre, opticaTelefono, opticaEmail, opticaRuc, sucursales, activeSucursal } = useSucursal();
  const sucursal = sucursales.find((s) => s.id === sucursalId) ?? (sucursalId ? null : activeSucursal);
  return {
    nombre: opticaNombre,
    telefono: opticaTelefono,
    email: opticaEmail,
    sucursal: sucursal?.nombre ?? '',
    ruc: opticaRuc,
    direccion: sucursal?.direccion?.trim() ?? '',
    sucursalTelefono: sucursal?.telefono ? formatPhone(sucursal.telefono) : '',
  };
}
