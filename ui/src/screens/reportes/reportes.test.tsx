// "Reportes" over a fake core: every section is asked with the period, grouping and
// branch chosen (the state-of-today sections without the period), its table is shown
// with money and periods as people read them, and "Exportar" hands over the section's
// CSV file. Plus the period presets and the grouping a period suggests.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import type { FakeHandler } from '../../ipc/fake';
import { shopReady } from '../../testing/fixtures';
import { groupingFor, presetDays } from './period';
import { periodLabel } from './format';
import { SECTIONS } from './sections';

let saved: Blob[] = [];
beforeEach(() => {
  saved = [];
  URL.createObjectURL = vi.fn((b: Blob) => {
    saved.push(b);
    return 'blob:test';
  }) as typeof URL.createObjectURL;
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => vi.restoreAllMocks());

const tables: Record<string, { titulo: string; columnas: { clave: string; etiqueta: string; tipo: string }[]; filas: unknown[][] }> = {
  'ventas-periodo': {
    titulo: 'Ventas y cobros',
    columnas: [
      { clave: 'periodo', etiqueta: 'Periodo', tipo: 'periodo' },
      { clave: 'ventas', etiqueta: 'Ventas', tipo: 'numero' },
      { clave: 'vendido', etiqueta: 'Vendido', tipo: 'dinero' },
      { clave: 'cobros', etiqueta: 'Cobros', tipo: 'numero' },
      { clave: 'cobrado', etiqueta: 'Cobrado', tipo: 'dinero' },
    ],
    filas: [['2026-03-10', 2, 650, 3, 350]],
  },
  'por-cobrar': {
    titulo: 'Cuentas por cobrar',
    columnas: [
      { clave: 'paciente', etiqueta: 'Paciente', tipo: 'texto' },
      { clave: 'telefono', etiqueta: 'Teléfono', tipo: 'texto' },
      { clave: 'saldo', etiqueta: 'Saldo', tipo: 'dinero' },
    ],
    filas: [['Quispe Lucía', '987654321', 300]],
  },
};

function reportes(extra: Record<string, FakeHandler> = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
  return renderApp(
    {
      ...store.handlers,
      ...appHandlers(),
      getReporte: (args: unknown[]) => {
        const seccion = String(args[0]);
        const t = tables[seccion] ?? { titulo: seccion, columnas: [{ clave: 'x', etiqueta: 'X', tipo: 'texto' }], filas: [] };
        return { seccion, ...t, desde: null, hasta: null };
      },
      ...extra,
    },
    '/cuenta/reportes',
  );
}

describe('reportes page', () => {
  it('asks every section with the chosen period, grouping and branch', async () => {
    const { fake } = reportes();
    await shopReady();
    expect(await screen.findByRole('heading', { name: 'Ventas y cobros' })).toBeTruthy();
    await waitFor(() => expect(fake.callsOf('getReporte').length).toBeGreaterThanOrEqual(SECTIONS.length));
    const month = presetDays('mes');
    const first = fake.callsOf('getReporte').find((c) => c.args[0] === 'ventas-periodo');
    expect(first?.args[1]).toEqual({ agrupar: 'dia', desde: month.desde, hasta: month.hasta });
    // The state of today is asked without the period.
    expect(fake.callsOf('getReporte').find((c) => c.args[0] === 'por-cobrar')?.args[1]).toEqual({});

    const card = screen.getByRole('region', { name: 'Ventas y cobros' });
    expect(within(card).getByText('S/ 650.00')).toBeTruthy();
    expect(within(card).getByText(periodLabel('2026-03-10', 'dia'))).toBeTruthy();
    const owed = screen.getByRole('region', { name: 'Cuentas por cobrar' });
    expect(within(owed).getByText('987654321')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Desde'), { target: { value: '2026-01-01' } });
    fireEvent.change(screen.getByLabelText('Hasta'), { target: { value: '2026-03-31' } });
    fireEvent.click(screen.getByRole('radio', { name: 'Mes' }));
    await waitFor(() =>
      expect(fake.callsOf('getReporte').some((c) => c.args[0] === 'ventas-periodo' &&
        JSON.stringify(c.args[1]) === JSON.stringify({ agrupar: 'mes', desde: '2026-01-01', hasta: '2026-03-31' }))).toBe(true),
    );
  });

  it('downloads one table as CSV', async () => {
    const { fake } = reportes({ exportReporteCsv: { nombre: 'reporte-por-cobrar-2026-03-10.csv', contenido: '\ufeffPaciente\r\n', filas: 1 } });
    await shopReady();
    const owed = await screen.findByRole('region', { name: 'Cuentas por cobrar' });
    fireEvent.click(within(owed).getByRole('button', { name: 'Exportar' }));
    expect(await screen.findByText('Descargado: reporte-por-cobrar-2026-03-10.csv (1 fila)')).toBeTruthy();
    expect(fake.callsOf('exportReporteCsv')[0].args).toEqual(['por-cobrar', {}]);
    expect(saved).toHaveLength(1);
  });

  it('says so when the period is reversed, without asking the core', async () => {
    const { fake } = reportes();
    await shopReady();
    await screen.findByRole('heading', { name: 'Ventas y cobros' });
    fireEvent.change(screen.getByLabelText('Desde'), { target: { value: '2026-04-10' } });
    fireEvent.change(screen.getByLabelText('Hasta'), { target: { value: '2026-04-20' } });
    await waitFor(() => expect(fake.callsOf('getReporte').some((c) => (c.args[1] as { hasta?: string }).hasta === '2026-04-20')).toBe(true));
    await new Promise((r) => setTimeout(r, 50));
    const before = fake.callsOf('getReporte').length;
    fireEvent.change(screen.getByLabelText('Hasta'), { target: { value: '2026-04-01' } });
    expect(await screen.findByText('La fecha inicial es posterior a la final')).toBeTruthy();
    expect(fake.callsOf('getReporte').length).toBe(before);
  });
});

describe('period presets', () => {
  const now = new Date(2026, 2, 11, 10, 0); // Wednesday 11 March 2026
  it.each([
    ['hoy', '2026-03-11', '2026-03-11'],
    ['semana', '2026-03-09', '2026-03-11'],
    ['mes', '2026-03-01', '2026-03-11'],
    ['mes-pasado', '2026-02-01', '2026-02-28'],
    ['30-dias', '2026-02-10', '2026-03-11'],
    ['anio', '2026-01-01', '2026-03-11'],
  ] as const)('%s', (id, desde, hasta) => {
    expect(presetDays(id, now)).toEqual({ desde, hasta });
  });
  it('suggests days, weeks or months by the length of the period', () => {
    expect(groupingFor('2026-03-01', '2026-03-31')).toBe('dia');
    expect(groupingFor('2026-01-01', '2026-05-31')).toBe('semana');
    expect(groupingFor('2025-01-01', '2026-03-31')).toBe('mes');
  });
});
