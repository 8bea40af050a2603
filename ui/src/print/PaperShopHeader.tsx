// The shop's name, contact data and branch at the top of every printed page.
import type { ShopHeader } from './ticket';

export function PaperShopHeader({ shop }: { shop: ShopHeader }) {
  const contact = [shop.telefono, shop.email].filter(Boolean).join(' · ');
  return (
    <header className="paper-shop">
      <p className="paper-shop-name">{shop.nombre}</p>
      {contact && <p>{contact}</p>}
      {shop.sucursal && <p>{`Sucursal ${shop.sucursal}`}</p>}
    </header>
  );
}
