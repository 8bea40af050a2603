// The shop's name, RUC, contact data and branch (with its address and phone) at the top
// of every printed page.
import type { ShopHeader } from './ticket';

export function PaperShopHeader({ shop }: { shop: ShopHeader }) {
  const contact = [shop.telefono, shop.email].filter(Boolean).join(' · ');
  const branch = [shop.direccion, shop.sucursalTelefono].filter(Boolean).join(' · ');
  return (
    <header className="paper-shop">
      <p className="paper-shop-name">{shop.nombre}</p>
      {shop.ruc && <p>{`RUC ${shop.ruc}`}</p>}
      {contact && <p>{contact}</p>}
      {shop.sucursal && <p>{`Sucursal ${shop.sucursal}`}</p>}
      {branch && <p>{branch}</p>}
    </header>
  );
}
