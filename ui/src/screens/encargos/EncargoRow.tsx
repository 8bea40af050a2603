// One lab order: ticket and notes (with its sale, when it has one), state, age, and the
// actions: print its slip, move it one state forward. A refused step is shown on the row.
import { Link } from 'react-router';
import { ArrowRight, Printer } from 'lucide-react';
import type { Encargo } from '../../domain/records';
import { saleNumber } from '../../print/ticket';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { Timestamp } from '../../common/Timestamp';
import { advanceLabel, ageText, statusLabel } from './encargoList';

export interface EncargoRowProps {
  encargo: Encargo;
  selected: boolean;
  busy: boolean;
  error: string | null;
  now: Date;
  onAdvance: () => void;
  onPrint: () => void;
}

export function EncargoRow({ encargo: e, selected, busy, error, now, onAdvance, onPrint }: EncargoRowProps) {
  const next = advanceLabel(e.status);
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
