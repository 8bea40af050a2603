// A stock figure coloured by its status; a negative stock shows 0 and "faltan N".
import { stockStatus } from '../domain/stock';

export function StockBadge({ quantity, minimum }: { quantity: number; minimum?: number | null }) {
  const status = stockStatus(quantity, minimum);
  const missing = quantity < 0 ? Math.abs(quantity) : 0;
  const tooltip = missing
    ? `Hay 0 en estante. El libro marca \u2212${missing} (más salidas que ingresos).`
    : 'Existencia';
  return (
    <span className={`stock-badge stock-${status}`} title={tooltip}>
      <span className="stock-figure">{Math.max(0, quantity)}</span>
      {missing > 0 && <span className="stock-missing">faltan {missing}</span>}
    </span>
  );
}
