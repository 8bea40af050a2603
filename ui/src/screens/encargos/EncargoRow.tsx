// One lab order: ticket and notes (with its sale, when it has one), state, age, and the
// actions: print its slip, move it one state forward, and for the owner one state back
// (a mis-pressed step). A refused step is shown on the row.
import { Link } from 'react-router';
import { ArrowRight, Printer, Undo2 } from 'lucide-react';
import type { Encargo } from '../../domain/records';
import { saleNumber } from '../../print/ticket';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { Timestamp } from '../../common/Timestamp';
import { advanceLabel, ageText, backLabel, statusLabel } from './encargoList';

export interface EncargoRowProps {
  encargo: Encargo;
  selected: boolean;
  busy: boolean;
  error: string | null;
  now: Date;
  onAdvance: () => void;
  onPrint: () => void;
  // Offered to the owner only; absent: no step back on this row.
  onStepBack?: () => void;
}

export function EncargoRow({ encargo: e, selected, busy, error, now, onAdvance, onPrint, onStepBack }: EncargoRowProps) {
  const next = advanceLabel(e.status);
  const back = onStepBack ? backLabel(e.status) : null;
  return (
    <div className={selected ? 'encargo-row is-selected' : 'encargo-row'} data-encargo={e.id} aria-current={selected || undefined}>
      <div className="encargo-row-line">
        <div className="encargo-row-main">
          <span className="encargo-ticket">{e.ticket}</span>
          {(e.notas || e.gafa_id) && (
            <span className="encargo-sub muted">
              {e.notas}
              {e.notas && e.gafa_id && ' · '}
              {e.gafa_id && <Link to={`/ventas?gafa=${encodeURIComponent(e.gafa_id)}`}>{`Venta ${saleNumber(e.gafa_id)}`}</Link>}
            </span>
          )}
        </div>
        <span className={`estado-badge estado-${e.status}`}>{statusLabel(e.status)}</span>
        <div className="encargo-age">
          <span className="encargo-age-days" title="Desde que se envió">{ageText(e.created_at, now)}</span>
          <Timestamp iso={e.updated_at} now={now} />
        </div>
        <div className="encargo-actions">
          <Button variant="ghost" small className="icon-btn" aria-label={`Imprimir orden ${e.ticket}`} title="Imprimir orden" onClick={onPrint}>
            <Printer size={14} aria-hidden="true" />
          </Button>
          {back && (
            <Button variant="ghost" small className="icon-btn" disabled={busy} aria-label={`Volver a ${back}: ${e.ticket}`} title={`Volver a ${back} (dueño)`} onClick={onStepBack}>
              <Undo2 size={14} aria-hidden="true" />
            </Button>
          )}
          {next && (
            <Button small loading={busy} title={`Pasar a ${next}`} aria-label={`${next}: ${e.ticket}`} onClick={onAdvance} className="advance-btn">
              {!busy && <ArrowRight size={14} aria-hidden="true" />}
              {next}
            </Button>
          )}
        </div>
      </div>
      <ErrorLine message={error} />
    </div>
  );
}
