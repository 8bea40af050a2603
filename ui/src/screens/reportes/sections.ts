// The report sections the page shows, in order, and how each is drawn. The figures
// come from the core (getReporte, one call per section); the page only decides which
// columns make the chart. Adding a report: one entry here and one in the core's list
// (services/reports.cpp).
export interface ChartSeries {
  clave: string; // a column of the table
  color: 'lens' | 'amber';
}

export interface SectionSpec {
  seccion: string;
  // The state of today (receivables, stock): the period picker does not apply.
  periodic: boolean;
  // The column naming each bar, and the bars; none: a table is what people read.
  chart: { label: string; series: ChartSeries[]; top?: number } | null;
  // Rows shown on the screen; the CSV file has them all.
  shownRows?: number;
  hint?: string;
}

export const SECTIONS: readonly SectionSpec[] = [
  { seccion: 'ventas-periodo', periodic: true, chart: { label: 'periodo', series: [{ clave: 'vendido', color: 'lens' }, { clave: 'cobrado', color: 'amber' }] } },
  { seccion: 'por-vendedor', periodic: true, chart: { label: 'persona', series: [{ clave: 'vendido', color: 'lens' }, { clave: 'cobrado', color: 'amber' }] } },
  { seccion: 'por-medio', periodic: true, chart: { label: 'medio', series: [{ clave: 'monto', color: 'amber' }] } },
  { seccion: 'por-categoria', periodic: true, chart: { label: 'categoria', series: [{ clave: 'monto', color: 'lens' }], top: 10 } },
  { seccion: 'por-marca', periodic: true, chart: { label: 'marca', series: [{ clave: 'monto', color: 'lens' }], top: 10 } },
  { seccion: 'monturas', periodic: true, chart: { label: 'montura', series: [{ clave: 'unidades', color: 'lens' }], top: 10 } },
  { seccion: 'por-cobrar', periodic: false, chart: null, shownRows: 100, hint: 'Ventas con saldo a la fecha, la más antigua primero.' },
  { seccion: 'stock-valor', periodic: false, chart: { label: 'sucursal', series: [{ clave: 'valorVenta', color: 'lens' }, { clave: 'valorCompra', color: 'amber' }] }, hint: 'Stock de hoy; lo que está bajo cero no suma.' },
  { seccion: 'bajo-minimo', periodic: false, chart: null, shownRows: 100, hint: 'Stock de hoy.' },
];
