// "Reportes" in the account area: the shop's figures for a period, for the branch or
// all branches, each section a chart and a table downloadable as CSV (sections.ts).
// The owner's alone: the page opens the owner's elevation when shown, as the activity
// feed does; until then nothing is read.
import { useEffect, useState } from 'react';
import { ErrorLine } from '../../common/ErrorLine';
import { Notice, useNotice } from '../../common/Notice';
import { SkeletonRows } from '../../common/Skeleton';
import { ensureElevated } from '../../ipc/guarded';
import { errorMessage } from '../../ipc/errors';
import type { ReporteAgrupar } from '../../ipc/operations';
import { useSucursal } from '../../shell/SucursalProvider';
import { ReportCard } from './ReportCard';
import { GROUPINGS, PRESETS, groupingFor, presetDays, reportOptions, type PresetId } from './period';
import { SECTIONS } from './sections';
import './reportes.css';

type Gate = 'waiting' | 'ready' | { error: string };

export function ReportesPage() {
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
  if (gate === 'waiting') {
    return (
      <div aria-busy="true">
        <span className="sr-only" role="status">Cargando reportes…</span>
        <SkeletonRows variant="actividad" rows={4} />
      </div>
    );
  }
  if (gate !== 'ready') return <ErrorLine message={gate.error} />;
  return <Reports />;
}

function Reports() {
  const { sucursales } = useSucursal();
  const [preset, setPreset] = useState<PresetId>('mes');
  const [days, setDays] = useState(() => presetDays('mes'));
  const [agrupar, setAgrupar] = useState<ReporteAgrupar>('dia');
  const [sucursalId, setSucursalId] = useState('');
  const [notice, showNotice] = useNotice();

  const choosePreset = (id: PresetId) => {
    setPreset(id);
    if (id === 'otro') return;
    const next = presetDays(id);
    setDays(next);
    setAgrupar(groupingFor(next.desde, next.hasta));
  };
  const setDay = (key: 'desde' | 'hasta', value: string) => {
    setPreset('otro');
    setDays((d) => ({ ...d, [key]: value }));
  };
  const reversed = days.desde !== '' && days.hasta !== '' && days.desde > days.hasta;
  const options = reportOptions(days.desde, days.hasta, sucursalId, agrupar);
  const activas = sucursales.filter((s) => s.activo !== 0);

  return (
    <div className="reportes">
      <div className="report-controls card" role="group" aria-label="Periodo y sucursal">
        <label className="field">
          <span className="field-label">Periodo</span>
          <select value={preset} onChange={(e) => choosePreset(e.target.value as PresetId)}>
            {PRESETS.map((p) => (
              <option key={p.id} value={p.id}>{p.label}</option>
            ))}
          </select>
        </label>
        <label className="field">
          <span className="field-label">Desde</span>
          <input type="date" value={days.desde} max={days.hasta || undefined} onChange={(e) => setDay('desde', e.target.value)} />
        </label>
        <label className="field">
          <span className="field-label">Hasta</span>
          <input type="date" value={days.hasta} min={days.desde || undefined} onChange={(e) => setDay('hasta', e.target.value)} />
        </label>
        <label className="field">
          <span className="field-label">Sucursal</span>
          <select value={sucursalId} onChange={(e) => setSucursalId(e.target.value)}>
            <option value="">Todas las sucursales</option>
            {activas.map((s) => (
              <option key={s.id} value={s.id}>{s.nombre}</option>
            ))}
          </select>
        </label>
        <div className="field">
          <span id="agrupar-label" className="field-label">Agrupar por</span>
          <div className="report-grouping" role="radiogroup" aria-labelledby="agrupar-label">
            {GROUPINGS.map((g) => (
              <button
                key={g.id}
                type="button"
                role="radio"
                aria-checked={agrupar === g.id}
                className={agrupar === g.id ? 'chip is-selected' : 'chip'}
                onClick={() => setAgrupar(g.id)}
              >
                {g.label}
              </button>
            ))}
          </div>
        </div>
      </div>
      {reversed ? (
        <ErrorLine message="La fecha inicial es posterior a la final" />
      ) : (
        <div className="report-grid">
          {SECTIONS.map((spec) => (
            <ReportCard key={spec.seccion} spec={spec} options={options} showNotice={showNotice} />
          ))}
        </div>
      )}
      <Notice text={notice} />
    </div>
  );
}
