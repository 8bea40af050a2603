// One line of an item list: name and detail line on the left; stock badge, price and
// actions on the right, each only when asked for. With a selection handler the row
// acts as a button (press, Enter or Space). An item whose stored attributes cannot
// be read says so, so that someone repairs it.
import type { KeyboardEvent, ReactNode } from 'react';
import { TriangleAlert } from 'lucide-react';
import { itemAttrSummary, itemDisplayName } from '../domain/itemDisplay';
import { formatMoney } from '../domain/money';
import type { Item } from '../domain/records';
import { StockBadge } from './StockBadge';

export interface ItemRowProps {
  item: Pick<Item, 'plantilla' | 'nombre' | 'attrs' | 'precio' | 'stock_actual' | 'stock_minimo' | 'attrs_ilegibles'>;
  showStock?: boolean;
  showPrice?: boolean;
  actions?: ReactNode;
  selected?: boolean;
  onSelect?: () => void;
}

export function ItemRow({ item, showStock, showPrice, actions, selected, onSelect }: ItemRowProps) {
  const name = itemDisplayName(item.plantilla, item.nombre, item.attrs);
  const detail = itemAttrSummary(item.plantilla, item.attrs, item.nombre);
  const onKey = (e: KeyboardEvent) => {
    if (!onSelect || e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      onSelect();
    }
  };
  return (
    <div
      className={['item-row', selected ? 'is-selected' : '', onSelect ? 'is-selectable' : ''].filter(Boolean).join(' ')}
      role={onSelect ? 'button' : undefined}
      tabIndex={onSelect ? 0 : undefined}
      aria-pressed={onSelect ? !!selected : undefined}
      onClick={onSelect}
      onKeyDown={onKey}
    >
      <div className="item-row-main">
        <span className="item-row-name">{name}</span>
        {detail && <span className="item-row-detail">{detail}</span>}
        {item.attrs_ilegibles === 1 && (
          <span className="item-row-damaged" title="Los atributos guardados no se pueden leer. Ábrelo en Catálogo y guárdalo con sus atributos.">
            <TriangleAlert size={12} aria-hidden="true" />
            Atributos dañados
          </span>
        )}
      </div>
      {showStock && <StockBadge quantity={item.stock_actual ?? 0} minimum={item.stock_minimo} />}
      {showPrice && <span className="item-row-price">{formatMoney(item.precio)}</span>}
      {actions && (
        <div className="item-row-actions" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
          {actions}
        </div>
      )}
    </div>
  );
}
