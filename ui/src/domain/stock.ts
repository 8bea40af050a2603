// Stock status of a figure against the item's minimum (same classes as the alerts).

export type StockStatus = 'faltante' | 'zero' | 'low' | 'ok';

export function stockStatus(quantity: number, minimum?: number | null): StockStatus {
  const min = minimum ?? 0;
  if (quantity < 0) return 'faltante';
  if (quantity === 0) return 'zero';
  if (min > 0 && quantity <= min) return 'low';
  return 'ok';
}
