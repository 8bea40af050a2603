// "Datos" in the account area: copies of the shop database (the last one, "Copia de
// seguridad ahora", downloads; in the page without install, which has no data folder,
// PageBackupBlock instead: download and restore of the shop file), exports of the shop's data to spreadsheets, and the
// catalog import. Owner only: the page obtains the owner's elevation when shown.
import { useEffect, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { DatabaseBackup, Download } from 'lucide-react';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { Notice, useNotice } from '../../common/Notice';
import { SkeletonRows } from '../../common/Skeleton';
import { useCsvExport } from '../../common/ExportButton';
import { ensureElevated } from '../../ipc/guarded';
import { errorMessage } from '../../ipc/errors';
import { createBackup, downloadBackup, getBackupStatus, type BackupRecord, type ExportTipo } from '../../ipc/operations';
import { formatWhen } from '../../domain/dates';
import { ImportCatalogButton } from '../../common/catalogImport/ImportCatalogButton';
import { runsInPage } from '../../ipc/transport';
import { PageBackupBlock } from './PageBackupBlock';
import { downloadCopy, formatBytes, NOTICE_MS, useOwnerTask, type ShowNotice } from './backupPieces';
import './datos.css';

export const COPIA_HECHA = 'Copia de seguridad guardada';
const BACKUP_KEY = ['datos', 'backups'] as const;

export function DatosPage() {
  const [state, setState] = useState<'waiting' | 'ready' | { error: string }>('waiting');
  useEffect(() => {
    let live = true;
    ensureElevated().then(
      () => live && setState('ready'),
      (e) => live && setState({ error: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, []);
  if (state === 'waiting') {
    return (
      <div aria-busy="true">
        <span className="sr-only" role="status">Cargando datos…</span>
        <SkeletonRows variant="actividad" rows={4} />
      </div>
    );
  }
  if (state !== 'ready') return <ErrorLine message={state.error} />;
  return <DatosBlocks />;
}

// One notice for the page: a copy and an export done one after the other replace each
// other's notice instead of stacking two in the same place.
function DatosBlocks() {
  const [notice, showNotice] = useNotice();
  return (
    <div className="datos">
      {runsInPage() ? <PageBackupBlock showNotice={showNotice} /> : <BackupBlock showNotice={showNotice} />}
      <ExportBlock showNotice={showNotice} />
      <ImportBlock />
      <Notice text={notice} />
    </div>
  );
}

function BackupBlock({ showNotice }: { showNotice: ShowNotice }) {
  const client = useQueryClient();
  const status = useQuery({ queryKey: BACKUP_KEY, queryFn: () => getBackupStatus() });
  const { busy, error, start } = useOwnerTask();

  const copyNow = () =>
    start('copia', async () => {
      await createBackup();
      await client.invalidateQueries({ queryKey: BACKUP_KEY });
      showNotice(COPIA_HECHA, NOTICE_MS);
    });
  const download = (nombre: string) => start(nombre, () => downloadCopy(() => downloadBackup(nombre), showNotice));

  const last = status.data?.ultima ?? null;
  const copias = status.data?.copias ?? [];
  return (
    <section className="account-block" aria-labelledby="copias-title">
      <h2 id="copias-title" className="block-title">Copias de seguridad</h2>
      <div className="card datos-card">
        <div className="datos-row">
          <div className="datos-text">
            {status.isPending ? (
              <span className="muted">Cargando…</span>
            ) : last ? (
              <strong>{`Última copia: ${formatWhen(last.fecha)}`}</strong>
            ) : (
              <strong>Todavía no hay copias</strong>
            )}
            <span className="muted">
              Se hace una copia automática cada día de uso; se guardan las de los últimos 7 días y una por semana de las 4 semanas anteriores.
            </span>
          </div>
          <Button loading={busy === 'copia'} disabled={!!busy && busy !== 'copia'} onClick={() => void copyNow()}>
            {busy !== 'copia' && <DatabaseBackup size={16} aria-hidden="true" />}
            Copia de seguridad ahora
          </Button>
        </div>
        <ErrorLine message={error ?? (status.error ? errorMessage(status.error) : null)} />
        {copias.length > 0 && (
          <ul className="datos-list" aria-label="Copias guardadas">
            {copias.map((c) => (
              <BackupRow key={c.nombre} copia={c} busy={busy === c.nombre} disabled={!!busy} onDownload={() => void download(c.nombre)} />
            ))}
          </ul>
        )}
        {status.data && <p className="muted datos-folder">{`Carpeta: ${status.data.carpeta}`}</p>}
      </div>
    </section>
  );
}

function BackupRow({ copia, busy, disabled, onDownload }: { copia: BackupRecord; busy: boolean; disabled: boolean; onDownload: () => void }) {
  return (
    <li className="datos-list-row">
      <span>{formatWhen(copia.fecha)}</span>
      <span className="muted">{formatBytes(copia.bytes)}</span>
      <Button variant="ghost" small loading={busy} disabled={disabled && !busy} onClick={onDownload} aria-label={`Descargar la copia ${copia.nombre}`}>
        {!busy && <Download size={14} aria-hidden="true" />}
        Descargar
      </Button>
    </li>
  );
}

const PERIOD_EXPORTS: { tipo: ExportTipo; label: string }[] = [
  { tipo: 'ventas', label: 'Ventas' },
  { tipo: 'cobros', label: 'Cobros' },
  { tipo: 'movimientos', label: 'Movimientos' },
];
const FULL_EXPORTS: { tipo: ExportTipo; label: string }[] = [
  { tipo: 'clientes', label: 'Clientes' },
  { tipo: 'stock', label: 'Stock por sucursal' },
];

export const DESDE_DESPUES_DE_HASTA = '«Desde» no puede ser posterior a «Hasta».';

function ExportBlock({ showNotice }: { showNotice: ShowNotice }) {
  const [desde, setDesde] = useState('');
  const [hasta, setHasta] = useState('');
  const [run, , busy, failure] = useCsvExport({ failures: 'line', show: showNotice });
  const [which, setWhich] = useState<ExportTipo | null>(null);
  // ISO dates compare as text.
  const backwards = desde !== '' && hasta !== '' && desde > hasta;
  const go = async (tipo: ExportTipo, withPeriod: boolean) => {
    if (withPeriod && backwards) return;
    setWhich(tipo);
    await run(tipo, withPeriod ? { desde: desde || undefined, hasta: hasta || undefined } : {});
    setWhich(null);
  };
  const button = (tipo: ExportTipo, label: string, withPeriod: boolean) => (
    <Button key={tipo} variant="ghost" loading={busy && which === tipo} disabled={(busy && which !== tipo) || (withPeriod && backwards)} onClick={() => void go(tipo, withPeriod)}>
      {!(busy && which === tipo) && <Download size={16} aria-hidden="true" />}
      {label}
    </Button>
  );
  return (
    <section className="account-block" aria-labelledby="exportar-title">
      <h2 id="exportar-title" className="block-title">Exportar a hoja de cálculo (CSV)</h2>
      <div className="card datos-card">
        <div className="datos-row datos-period">
          <div className="field">
            <label htmlFor="export-desde">Desde</label>
            <input id="export-desde" type="date" value={desde} onChange={(e) => setDesde(e.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="export-hasta">Hasta</label>
            <input id="export-hasta" type="date" value={hasta} onChange={(e) => setHasta(e.target.value)} />
          </div>
          <div className="datos-buttons">{PERIOD_EXPORTS.map((e) => button(e.tipo, e.label, true))}</div>
        </div>
        <ErrorLine message={backwards ? DESDE_DESPUES_DE_HASTA : null} />
        <p className="muted datos-hint">Sin fechas se exporta todo. Clientes y stock son siempre los de hoy:</p>
        <div className="datos-buttons">{FULL_EXPORTS.map((e) => button(e.tipo, e.label, false))}</div>
        <ErrorLine message={failure} />
      </div>
    </section>
  );
}

function ImportBlock() {
  return (
    <section className="account-block" aria-labelledby="importar-title">
      <h2 id="importar-title" className="block-title">Importar catálogo</h2>
      <div className="card datos-card">
        <div className="datos-row">
          <div className="datos-text">
            <strong>Desde la lista de precios de un proveedor (CSV)</strong>
            <span className="muted">
              Columnas: nombre, categoría y precio; y si las hay código, marca, precio de compra, mínimo, modelo, color… Antes de guardar nada se muestra la revisión fila por fila.
            </span>
          </div>
          <ImportCatalogButton />
        </div>
      </div>
    </section>
  );
}
