// One movement in full: its facts as label and value pairs (empty ones left out) and,
// for the owner when allowed, "Deshacer". A refused undo stays readable here.
import type { Movement } from '../../domain/records';
import { formatWhen } from '../../domain/dates';
import { formatMoney } from '../../domain/money';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { Quantity } from './Quantity';
import { Link } from 'react-router';
import { SALIDA_DE_VENTA, saleLink, shownText, tipoLabel } from './movementText';

export function movementFacts(m: Movement, now?: Date): [string, string][] {
  const paid = m.controla_cobro === 1 && m.cobrado != null;
  const pairs: [string, string][] = [
    ['Tipo', tipoLabel(m.tipo)],
    ['Código', (m.item_codigo ?? '').trim()],
    ['Paciente', (m.cliente_nombre ?? '').trim()],
    ['Proveedor', shownText(m.proveedor)],
    ['Comentario', shownText(m.motivo)],
    ['Referencia', shownText(m.referencia)],
    ['Pagado', paid ? formatMoney(m.cobrado) : ''],
    ['Saldo', paid && m.saldo != null ? formatMoney(m.saldo) : ''],
    ['Cuándo', formatWhen(m.created_at, now)],
    ['Revertido', m.reverted_at ? formatWhen(m.reverted_at, now) : ''],
  ];
  return pairs.filter(([, v]) => v !== '');
}

export function MovementDetailDialog({ movement: m, canUndo, undoing, error, onUndo, onClose }: {
  movement: Movement;
  canUndo: boolean;
  undoing: boolean;
  error: string | null;
  onUndo: () => void;
  onClose: () => void;
}) {
  return (
    <Dialog
      title={m.item_nombre || 'Movimiento'}
      actions={<Quantity cantidad={m.cantidad} />}
      onClose={() => !undoing && onClose()}
      className="movement-detail"
    >
      <dl className="facts">
        {movementFacts(m).map(([label, value]) => (
          <div className="fact" key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <ErrorLine message={error} />
      {saleLink(m) && !m.reverted_at && (
        <p className="movement-sale-note muted">
          {`${SALIDA_DE_VENTA} · `}
          <Link to={saleLink(m) as string}>Ver la venta</Link>
        </p>
      )}
      {canUndo && (
        <div className="dialog-buttons">
          <Button variant="ghost" loading={undoing} onClick={onUndo}>Deshacer</Button>
        </div>
      )}
    </Dialog>
  );
}
