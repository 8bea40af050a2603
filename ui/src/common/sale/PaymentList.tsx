// The payments of a sale, in the order received.
import type { Cobro } from '../../domain/records';
import { formatMoney } from '../../domain/money';
import { isCobroActive } from '../../domain/sale';
import { medioLabel } from '../../domain/vocabulary';
import { Timestamp } from '../Timestamp';
import { Button } from '../Button';

export function PaymentList({ cobros, canAnular, annulling, onAnular }: { cobros: Cobro[]; canAnular: boolean; annulling?: string | null; onAnular?: (c: Cobro) => void }) {
  if (cobros.length === 0) return <p className="muted">Todavía no hay cobros.</p>;
  return (
    <ul className="payment-list">
      {cobros.map((c) => {
        const active = isCobroActive(c);
        const who = c.created_by_nombre?.trim();
        const label = medioLabel(c.medio) + (who ? ` · ${who}` : '') + (active ? '' : ' · Anulado');
        return (
          <li key={c.id} className={active ? 'payment-row' : 'payment-row is-annulled'}>
            <span className="payment-medio">{label}</span>
            <Timestamp iso={c.created_at} />
            <span className="payment-monto">{formatMoney(c.monto)}</span>
            {active && canAnular && (
              <Button variant="ghost" small disabled={annulling === c.id} onClick={() => onAnular?.(c)}>
                Anular
              </Button>
            )}
          </li>
        );
      })}
    </ul>
  );
}
