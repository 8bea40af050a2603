// The activity feed (/cuenta/actividad). It opens the owner's elevation each time it is
// shown without one; until then nothing is read, and a failed elevation (a cancelled
// prompt too) leaves only its message. Events are grouped by local day; an event
// about a record links to the screen that opens it.
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import type { AuditEvent } from '../../domain/records';
import { AUDIT_KINDS, auditDetail, auditLink, auditMatchesKind, auditTitle, type AuditKindId } from '../../domain/audit';
import { clockTime, groupByDay, parseTimestamp } from '../../domain/dates';
import type { AuditFilter } from '../../ipc/operations';
import { ensureElevated } from '../../ipc/guarded';
import { errorMessage } from '../../ipc/errors';
import { useAudit } from './queries';
import { useShortcut } from '../../shell/ShortcutProvider';
import { ErrorLine } from '../../common/ErrorLine';
import { FilterChips } from '../../common/FilterChips';
import { RefreshButton } from '../../common/IconButtons';
import { PeriodFilter, periodRange, type Period } from '../../common/PeriodFilter';
import { SearchBox } from '../../common/SearchBox';
import { SkeletonRows } from '../../common/Skeleton';
import { nadaCoincide } from '../../common/noMatch';
import { useDebounced } from '../../common/useDebounced';

export const NO_SE_PUDO_CARGAR = 'No se pudo cargar la actividad.';

export function emptyText(search: string, kind: AuditKindId, withPeriod: boolean): string {
  if (search.trim() !== '') return nadaCoincide(search.trim());
  if (kind === 'sesion') return 'Sin inicios de sesión del dueño.';
  if (withPeriod) return 'Sin actividad en este periodo.';
  if (kind !== '') return 'Sin eventos de este tipo.';
  return 'Todavía no hay actividad de la tienda.';
}

export function auditFilter(q: string, kind: AuditKindId, period: { from: string; to: string } | null): AuditFilter {
  const filter: AuditFilter = { limit: period ? 500 : 150 };
  if (q) filter.q = q;
  if (kind) filter.kind = kind;
  if (period) {
    filter.from = period.from;
    filter.to = period.to;
  }
  return filter;
}

type Gate = 'waiting' | 'ready' | { error: string };

export function ActividadPage() {
  const [gate, setGate] = useState<Gate>('waiting');
  useEffect(() => {
    let live = true;
    ensureElevated().then(
      () => live && setGate('ready'),
      (e) => live && setGate({ error: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, []);

  const searchRef = useRef<HTMLInputElement>(null);
  const [text, setText] = useState('');
  const [kind, setKind] = useState<AuditKindId>('');
  const [period, setPeriod] = useState<Period>({ month: '', year: '' });
  useShortcut('search.focus', () => searchRef.current?.focus());

  const q = useDebounced(text.trim());
  const range = periodRange(period);
  const ready = gate === 'ready';
  const list = useAudit(auditFilter(q, kind, range), { enabled: ready });

  if (gate !== 'waiting' && gate !== 'ready') return <ErrorLine message={gate.error} />;

  const rows = (list.data ?? []).filter((e) => auditMatchesKind(e, kind));
  const loading = !ready || list.isPending;
  const failed = list.isError && !list.data;

  return (
    <div className="actividad">
      <div className="search-bar">
        <SearchBox ref={searchRef} value={text} onChange={setText} placeholder="Buscar persona, paciente o artículo" label="Buscar actividad" />
        <PeriodFilter value={period} onChange={setPeriod} />
        <RefreshButton onRefresh={() => (ready ? list.refetch() : undefined)} fetching={ready && list.isFetching && !list.isPending} />
      </div>
      <FilterChips label="Tipo de evento" chips={AUDIT_KINDS} value={kind} onChange={setKind} />
      {loading ? (
        <div className="activity-feed" aria-busy="true">
          <span className="sr-only" role="status">Cargando actividad…</span>
          <SkeletonDay headingWidth={36} rows={6} />
          <SkeletonDay headingWidth={68} rows={4} />
        </div>
      ) : failed ? (
        <ErrorLine message={errorMessage(list.error) || NO_SE_PUDO_CARGAR} />
      ) : rows.length === 0 ? (
        <p className="list-empty muted">{emptyText(text, kind, !!range)}</p>
      ) : (
        <Feed rows={rows} />
      )}
    </div>
  );
}

function SkeletonDay({ headingWidth, rows }: { headingWidth: number; rows: number }) {
  return (
    <div className="activity-day" aria-hidden="true">
      <span className="skeleton-bar activity-day-bar" style={{ width: headingWidth, height: 12 }} />
      <div className="card activity-card">
        <SkeletonRows variant="actividad" rows={rows} />
      </div>
    </div>
  );
}

function Feed({ rows }: { rows: AuditEvent[] }) {
  const groups = groupByDay(rows, (e) => e.at);
  return (
    <div className="activity-feed">
      {groups.map((g) => (
        <section key={g.date} className="activity-day" aria-label={g.date}>
          <h3 className="activity-day-title">{g.date}</h3>
          <div className="card activity-card">
            {g.items.map((e) => (
              <EventRow key={e.id} event={e} />
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}

function EventRow({ event }: { event: AuditEvent }) {
  const navigate = useNavigate();
  const link = auditLink(event);
  const at = parseTimestamp(event.at);
  const detail = auditDetail(event);
  const second = [at ? clockTime(at) : '', detail].filter(Boolean).join(' · ');
  const body = (
    <>
      <span className="activity-title">{auditTitle(event)}</span>
      {second && <span className="activity-detail muted">{second}</span>}
    </>
  );
  if (!link) return <div className="activity-row">{body}</div>;
  return (
    <button type="button" className="activity-row is-link" onClick={() => navigate(link)}>
      {body}
    </button>
  );
}
