// The cash page (/caja): a day of a branch (today at the active branch unless chosen):
// its payments by medium, by member and the annulled ones apart; the close of the day
// (typed by the member, or shown once stored) with its print; the closes of earlier
// days, each reprintable; the owner chooses another branch and reopens a close. The
// `cierre` deep link (from the activity feed) opens that close's day.
import { useState } from 'react';
import { Printer, RotateCcw } from 'lucide-react';
import type { CajaDia, CierreCaja } from '../../domain/records';
import { formatMoney } from '../../domain/money';
import { dateTime } from '../../print/ticket';
import { formatDate, localDateKey } from '../../domain/dates';
import { listCierresCaja, reabrirCierreCaja } from '../../ipc/operations';
import { errorMessage, isCancelled } from '../../ipc/errors';
import { useChange } from '../../shell/changes';
import { useSucursal } from '../../shell/SucursalProvider';
import { useActor } from '../../start/ActorGate';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { RefreshButton } from '../../common/IconButtons';
import { ListState, failedRead } from '../../common/ListState';
import { Notice, useNotice } from '../../common/Notice';
import { useConfirm } from '../../common/useConfirm';
import { DeepLink } from '../../common/sale/DeepLink';
import { CierreCajaPrint } from '../../print/CierreCajaPrint';
import { differenceLabel, signedMoney } from '../../print/cierreCaja';
import { CierreForm } from './CierreForm';
import { useCaja, useCierres } from './queries';
import './caja.css';

const NOTICE_MS = 2800;

const today = () => localDateKey(new Date().toISOString());
const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function Figures({ caja }: { caja: CajaDia }) {
  const startOfDay = localDateKey(caja.desde) !== caja.dia;
  return (
    <div className="caja-figures">
      <section className="card caja-block" aria-label="Por medio de pago">
        <h2 className="block-title">Por medio de pago</h2>
        <table className="caja-table">
          <tbody>
            {caja.medios.map((m) => (
              <tr key={m.medio} className={m.cantidad === 0 ? 'is-empty' : undefined}>
                <th scope="row">{m.label}</th>
                <td className="muted">{plural(m.cantidad, 'cobro', 'cobros')}</td>
                <td className="caja-amount">{formatMoney(m.monto)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th scope="row">Total cobrado</th>
              <td className="muted">{plural(caja.cobros_count, 'cobro', 'cobros')}</td>
              <td className="caja-amount">{formatMoney(caja.total)}</td>
            </tr>
          </tfoot>
        </table>
        {startOfDay && <p className="caja-hint muted">{`Incluye los cobros desde ${dateTime(caja.desde)}, después del cierre anterior.`}</p>}
      </section>
      <section className="card caja-block" aria-label="Por persona">
        <h2 className="block-title">Por persona</h2>
        {caja.miembros.length === 0 ? (
          <p className="muted">Sin cobros.</p>
        ) : (
          <table className="caja-table">
            <tbody>
              {caja.miembros.map((m) => (
                <tr key={m.staff_id ?? ''}>
                  <th scope="row">{m.nombre}</th>
                  <td className="muted">{plural(m.cantidad, 'cobro', 'cobros')}</td>
                  <td className="caja-amount">{formatMoney(m.monto)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      {caja.anulados.length > 0 && (
        <section className="card caja-block" aria-label="Anulados">
          <h2 className="block-title">Anulados (no cuentan)</h2>
          <table className="caja-table">
            <tbody>
              {caja.anulados.map((a) => (
                <tr key={a.id}>
                  <th scope="row">{a.numero != null ? `N° ${String(a.numero).padStart(6, '0')}` : 'Venta'}</th>
                  <td className="muted">{`${a.label} · ${a.nombre}`}</td>
                  <td className="caja-amount"><s>{formatMoney(a.monto)}</s></td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
    </div>
  );
}

function ClosedDay({ caja, cierre, onPrint }: { caja: CajaDia; cierre: CierreCaja; onPrint: () => void }) {
  return (
    <section className="caja-cierre card" aria-label="Caja cerrada">
      <h2 className="block-title">Caja cerrada</h2>
      <p className="muted">{`${cierre.cerrado_por} · ${dateTime(cierre.cerrado_at)}`}</p>
      <dl className="caja-sums">
        <div><dt>Efectivo esperado</dt><dd>{formatMoney(cierre.esperado_efectivo)}</dd></div>
        <div><dt>Efectivo contado</dt><dd>{formatMoney(cierre.contado_efectivo)}</dd></div>
        <div className={`is-diferencia diferencia-${differenceLabel(cierre.diferencia).toLowerCase()}`}>
          <dt>{`Diferencia · ${differenceLabel(cierre.diferencia)}`}</dt>
          <dd>{signedMoney(cierre.diferencia)}</dd>
        </div>
      </dl>
      {cierre.nota && <p className="caja-nota">{cierre.nota}</p>}
      {caja.despues > 0 && (
        <p className="caja-hint muted">{`${plural(caja.despues, 'cobro tomado', 'cobros tomados')} después del cierre: ${caja.despues === 1 ? 'pasa' : 'pasan'} a la próxima caja.`}</p>
      )}
      <Button variant="ghost" onClick={onPrint}>
        <Printer size={16} aria-hidden="true" />
        Imprimir cierre
      </Button>
    </section>
  );
}

export function CajaScreen() {
  const { sucursales, activeSucursal } = useSucursal();
  const { current, pinRequired, elevated } = useActor();
  // Another branch's cash is the owner's: with PINs, under the owner window.
  const ownerSees = pinRequired ? elevated : (current?.role ?? 'dueno') === 'dueno';
  const ownerMayReopen = pinRequired || (current?.role ?? 'dueno') === 'dueno';
  const [dia, setDia] = useState(today);
  const [chosen, setChosen] = useState<string | null>(null);
  const sucursalId = ownerSees ? chosen : null;
  const caja = useCaja(sucursalId, dia);
  const cierres = useCierres(sucursalId, ownerSees && !chosen);
  const [printing, setPrinting] = useState<CierreCaja | null>(null);
  const [rowError, setRowError] = useState<{ id: string; message: string } | null>(null);
  const [notice, showNotice] = useNotice();
  const { confirm, element: confirmElement } = useConfirm();
  const reopen = useChange(reabrirCierreCaja, 'caja', { guard: 'owner', waitForLists: true });

  const data = caja.data;
  const reabrir = async (c: CierreCaja) => {
    const yes = await confirm({
      title: 'Reabrir el cierre',
      question: `¿Reabrir el cierre de caja del ${formatDate(c.dia)} en ${c.sucursal_nombre}? Queda registrado como reabierto y el día se puede cerrar de nuevo.`,
      confirmLabel: 'Reabrir',
    });
    if (!yes) return;
    setRowError(null);
    try {
      await reopen(c.id);
      showNotice(`Cierre del ${formatDate(c.dia)} reabierto`, NOTICE_MS);
    } catch (err) {
      if (!isCancelled(err)) setRowError({ id: c.id, message: errorMessage(err) });
    }
  };

  return (
    <section className="screen caja" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">Caja</h1>
        <span className="muted caja-branch">{data?.sucursal_nombre ?? activeSucursal?.nombre ?? ''}</span>
      </div>
      <div className="caja-bar">
        <label className="caja-pick">
          <span>Día</span>
          <input type="date" value={dia} max={today()} onChange={(e) => e.target.value && setDia(e.target.value)} />
        </label>
        {ownerSees && sucursales.length > 1 && (
          <label className="caja-pick">
            <span>Sucursal</span>
            <select value={chosen ?? activeSucursal?.id ?? ''} onChange={(e) => setChosen(e.target.value === activeSucursal?.id ? null : e.target.value)}>
              {sucursales.map((s) => (
                <option key={s.id} value={s.id}>{s.nombre}</option>
              ))}
            </select>
          </label>
        )}
        {dia !== today() && (
          <Button variant="ghost" small onClick={() => setDia(today())}>Hoy</Button>
        )}
        <RefreshButton onRefresh={() => Promise.all([caja.refetch(), cierres.refetch()])} fetching={caja.isFetching && !caja.isPending} />
      </div>

      <ListState loading={caja.isPending} loadingText="Cargando caja…" failed={failedRead(caja)} empty={false} emptyText="" label="Caja del día">
        {data && (
          <div className="caja-day">
            <Figures caja={data} />
            {data.cierre ? (
              <ClosedDay caja={data} cierre={data.cierre} onPrint={() => setPrinting(data.cierre)} />
            ) : (
              <div className="caja-side">
                {data.cierre_posterior && <p className="caja-hint">Hay un cierre de un día posterior en esta sucursal: los cobros de este día están en ese cierre y el día ya no se puede cerrar.</p>}
                <CierreForm
                  key={`${data.sucursal_id}-${data.dia}`}
                  caja={data}
                  sucursalId={sucursalId}
                  onClosed={(c) => {
                    showNotice(`Caja cerrada · ${formatDate(c.dia)}`, NOTICE_MS);
                    setPrinting(c);
                  }}
                />
              </div>
            )}
          </div>
        )}
      </ListState>

      <section className="caja-history" aria-label="Cierres anteriores">
        <h2 className="block-title">Cierres anteriores</h2>
        <ListState
          loading={cierres.isPending}
          loadingText="Cargando cierres…"
          failed={failedRead(cierres)}
          empty={(cierres.data ?? []).length === 0}
          emptyText="Todavía no hay cierres de caja."
          label="Cierres de caja"
        >
          {(cierres.data ?? []).map((c) => (
            <div key={c.id} className={`caja-row${c.reabierto_at ? ' is-reabierto' : ''}`} data-cierre={c.id}>
              <button type="button" className="caja-row-main" onClick={() => { setDia(c.dia); if (ownerSees) setChosen(c.sucursal_id === activeSucursal?.id ? null : c.sucursal_id); }}>
                <span className="caja-row-day">{formatDate(c.dia)}</span>
                <span className="muted">{[ownerSees ? c.sucursal_nombre : '', c.cerrado_por, c.reabierto_at ? 'Reabierto' : ''].filter(Boolean).join(' · ')}</span>
              </button>
              <span className="caja-row-figures">
                <span>{`Contado ${formatMoney(c.contado_efectivo)}`}</span>
                <span className={`diferencia-${differenceLabel(c.diferencia).toLowerCase()}`}>{signedMoney(c.diferencia)}</span>
              </span>
              <span className="caja-row-actions">
                <Button variant="ghost" small onClick={() => setPrinting(c)} aria-label={`Imprimir cierre del ${formatDate(c.dia)}`}>
                  <Printer size={14} aria-hidden="true" />
                  Imprimir
                </Button>
                {ownerMayReopen && !c.reabierto_at && (
                  <Button variant="ghost" small onClick={() => void reabrir(c)} aria-label={`Reabrir cierre del ${formatDate(c.dia)}`}>
                    <RotateCcw size={14} aria-hidden="true" />
                    Reabrir
                  </Button>
                )}
              </span>
              {rowError?.id === c.id && <ErrorLine message={rowError.message} />}
            </div>
          ))}
        </ListState>
      </section>

      {printing && <CierreCajaPrint cierre={printing} onClose={() => setPrinting(null)} />}
      <DeepLink
        param="cierre"
        read={async (id: string) => (await listCierresCaja({})).find((c) => c.id === id) ?? null}
        open={(c: CierreCaja) => {
          setDia(c.dia);
          if (ownerSees) setChosen(c.sucursal_id === activeSucursal?.id ? null : c.sucursal_id);
        }}
      />
      {confirmElement}
      <Notice text={notice} />
    </section>
  );
}
