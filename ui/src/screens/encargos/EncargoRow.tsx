// One lab order: ticket and notes (with its sale, when it has one), its laboratory,
// promised day ("Atrasado" once that day has passed while the order is still out) and
// cost (only when sent: the purchase-price rule), state, age, and the actions: tell the
// patient by WhatsApp that a ready order can be collected, print its slip, change its
// details, move it one state forward, and for the owner one state back (a mis-pressed
// step). A refused step is shown on the row.
import { Link } from 'react-router';
import { ArrowRight, MessageCircle, Pencil, Printer, Undo2 } from 'lucide-react';
import type { Encargo } from '../../domain/records';
import { formatDate } from '../../domain/dates';
import { formatMoney } from '../../domain/money';
import { isEncargoAtrasado } from '../../domain/encargo';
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
  onEdit: () => void;
  // The WhatsApp link for a ready order whose patient has a mobile; absent: no button.
  whatsapp?: string | null;
  // Offered to the owner only; absent: no step back on this row.
  onStepBack?: () => void;
}

export function EncargoRow({ encargo: e, selected, busy, error, now, onAdvance, onPrint, onEdit, onStepBack, whatsapp }: EncargoRowProps) {
  const next = advanceLabel(e.status);
  const back = onStepBack ? backLabel(e.status) : null;
  const late = isEncargoAtrasado(e.status, e.fecha_prometida, now);
  const hasDetails = !!(e.proveedor_nombre || e.fecha_prometida || e.costo != null);
  const classes = ['encargo-row', selected ? 'is-selected' : '', late ? 'is-late' : ''].filter(Boolean).join(' ');
  return (
    <div className={classes} data-encargo={e.id} aria-current={selected || undefined}>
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
          {hasDetails && (
            <span className="encargo-detalles-line">
              {e.proveedor_nombre && <span className="encargo-lab">{e.proveedor_nombre}</span>}
              {e.fecha_prometida && (
                <span className={late ? 'encargo-promesa is-late' : 'encargo-promesa'}>{`Prometido ${formatDate(e.fecha_prometida)}`}</span>
              )}
              {e.costo != null && <span className="encargo-costo">{`Costo ${formatMoney(e.costo)}`}</span>}
            </span>
          )}
        </div>
        {late && <span className="atrasado-badge">Atrasado</span>}
        <span className={`estado-badge estado-${e.status}`}>{statusLabel(e.status)}</span>
        <div className="encargo-age">
          <span className="encargo-age-days" title="Desde que se envió">{ageText(e.created_at, now)}</span>
          <Timestamp iso={e.updated_at} now={now} />
        </div>
        <div className="encargo-actions">
          {whatsapp && (
            <a
              className="btn btn-ghost btn-small whatsapp-btn"
              href={whatsapp}
              target="_blank"
              rel="noopener noreferrer"
              aria-label={`Avisar por WhatsApp: ${e.ticket}`}
              title="Avisar por WhatsApp que está listo"
            >
              <MessageCircle size={14} aria-hidden="true" />
              WhatsApp
            </a>
          )}
          <Button variant="ghost" small className="icon-btn" aria-label={`Imprimir orden ${e.ticket}`} title="Imprimir orden" onClick={onPrint}>
            <Printer size={14} aria-hidden="true" />
          </Button>
          <Button variant="ghost" small className="icon-btn" aria-label={`Editar encargo ${e.ticket}`} title="Laboratorio, fecha y costo" onClick={onEdit}>
            <Pencil size={14} aria-hidden="true" />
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
