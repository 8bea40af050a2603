// One report: its title, a chart where one helps, the table, and "Exportar" (the same
// table as a CSV file, through the core's CSV writer like every other export).
import { useMemo, useState } from 'react';
import { Download } from 'lucide-react';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { filasText, EXPORT_NOTICE_MS } from '../../common/ExportButton';
import { saveText, savedText } from '../../common/download';
import { SkeletonRows } from '../../common/Skeleton';
import { errorMessage, isCancelled } from '../../ipc/errors';
import { ensureElevated } from '../../ipc/guarded';
import { exportReporteCsv, type Reporte, type ReporteAgrupar, type ReporteOptions } from '../../ipc/operations';
import { BarChart, type BarSeries } from './BarChart';
import { cellText, periodLabel } from './format';
import { useReporte } from './queries';
import type { SectionSpec } from './sections';

function chartOf(spec: SectionSpec, report: Reporte, agrupar: ReporteAgrupar): { labels: string[]; series: BarSeries[] } | null {
  if (!spec.chart) return null;
  const col = (clave: string) => report.columnas.findIndex((c) => c.clave === clave);
  const labelAt = col(spec.chart.label);
  if (labelAt < 0) return null;
  const rows = spec.chart.top ? report.filas.slice(0, spec.chart.top) : report.filas;
  const periodic = report.columnas[labelAt].tipo === 'periodo';
  const labels = rows.map((r) => (periodic ? periodLabel(String(r[labelAt]), agrupar) : String(r[labelAt] ?? '')));
  const series: BarSeries[] = [];
  for (const s of spec.chart.series) {
    const at = col(s.clave);
    if (at < 0) continue; // a column the caller may not see (purchase prices)
    series.push({
      nombre: report.columnas[at].etiqueta,
      color: s.color,
      money: report.columnas[at].tipo === 'dinero',
      values: rows.map((r) => (typeof r[at] === 'number' ? (r[at] as number) : 0)),
    });
  }
  return series.length && rows.length ? { labels, series } : null;
}

export function ReportCard({ spec, options, showNotice }: { spec: SectionSpec; options: ReporteOptions; showNotice: (text: string, ms: number) => void }) {
  const asked = spec.periodic ? options : { sucursalId: options.sucursalId };
  const query = useReporte(spec.seccion, asked, true);
  const [busy, setBusy] = useState(false);
  const report = query.data;
  const agrupar = options.agrupar ?? 'dia';
  const chart = useMemo(() => (report ? chartOf(spec, report, agrupar) : null), [spec, report, agrupar]);
  const titleId = `reporte-${spec.seccion}`;

  const download = async () => {
    setBusy(true);
    try {
      await ensureElevated();
      const file = await exportReporteCsv(spec.seccion, asked);
      saveText(file.nombre, file.contenido);
      showNotice(`${savedText(file.nombre)} (${filasText(file.filas)})`, EXPORT_NOTICE_MS);
    } catch (e) {
      if (!isCancelled(e)) showNotice(errorMessage(e), EXPORT_NOTICE_MS);
    } finally {
      setBusy(false);
    }
  };

  const shown = report ? (spec.shownRows ? report.filas.slice(0, spec.shownRows) : report.filas) : [];
  const hidden = report ? report.filas.length - shown.length : 0;
  return (
    <section className="card report-card" aria-labelledby={titleId} aria-busy={query.isFetching}>
      <div className="report-head">
        <div>
          <h2 id={titleId} className="block-title">{report?.titulo ?? ' '}</h2>
          {spec.hint && <p className="muted report-hint">{spec.hint}</p>}
        </div>
        <Button variant="ghost" loading={busy} disabled={!report} title="Descargar como CSV para hoja de cálculo" onClick={() => void download()}>
          {!busy && <Download size={16} aria-hidden="true" />}
          Exportar
        </Button>
      </div>
      {query.isError && !report && <ErrorLine message={errorMessage(query.error)} />}
      {!report && !query.isError && <SkeletonRows variant="plain" rows={3} />}
      {report && report.filas.length === 0 && <p className="muted report-empty">Sin datos en este periodo.</p>}
      {report && chart && <BarChart title={report.titulo} labels={chart.labels} series={chart.series} />}
      {report && report.filas.length > 0 && (
        <div className="report-table-wrap">
          <table className="report-table">
            <thead>
              <tr>
                {report.columnas.map((c) => (
                  <th key={c.clave} scope="col" className={c.tipo === 'dinero' || c.tipo === 'numero' ? 'num' : undefined}>
                    {c.etiqueta}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.map((row, i) => (
                <tr key={i}>
                  {report.columnas.map((c, j) => (
                    <td key={c.clave} className={c.tipo === 'dinero' || c.tipo === 'numero' ? 'num' : undefined}>
                      {cellText(row[j], c.tipo, agrupar)}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
          {hidden > 0 && <p className="muted report-more">{`Y ${hidden} más: están todas en el CSV.`}</p>}
        </div>
      )}
    </section>
  );
}
