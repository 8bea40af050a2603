// The cash page over a fake core: the day's figures by medium, member and annulled
// payments; the count typed with its difference as it reads; "Cerrar caja" sending
// the day, the count and the note in a guarded run and opening the close's print; a
// closed day showing its close; the closes listed; reopening only offered to the owner.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import type { CajaDia, CierreCaja } from '../../domain/records';
import { shopReady } from '../../testing/fixtures';
import { cierreCaja } from '../../print/cierreCaja';

const figuras = {
  medios: [
    { medio: 'efectivo', label: 'Efectivo', cantidad: 2, monto: 180 },
    { medio: 'yape', label: 'Yape', cantidad: 1, monto: 150 },
    { medio: 'plin', label: 'Plin', cantidad: 0, monto: 0 },
    { medio: 'tarjeta_debito', label: 'Tarjeta de débito', cantidad: 1, monto: 50 },
    { medio: 'tarjeta_credito', label: 'Tarjeta de crédito', cantidad: 0, monto: 0 },
  ],
  miembros: [{ staff_id: 'st-1', nombre: 'Vera Ruiz', cantidad: 3, monto: 230 }, { staff_id: null, nombre: 'Dueño', cantidad: 1, monto: 150 }],
  anulados: [{ id: 'c9', gafa_id: 'g1', numero: 42, medio: 'efectivo', label: 'Efectivo', monto: 40, created_at: '2026-11-02T15:00:00.000Z', anulado_at: '2026-11-02T16:00:00.000Z', nombre: 'Vera Ruiz' }],
  cobros_count: 4,
  total: 380,
  esperado_efectivo: 180,
} as CajaDia;

function day(extra: Partial<CajaDia> = {}): CajaDia {
  return {
    ...figuras, sucursal_id: 'suc-1', sucursal_nombre: 'Centro', dia: '2026-11-02', desde: '2026-11-02T05:00:00.000Z',
    hasta: '2026-11-03T05:00:00.000Z', cierre: null, despues: 0, cierre_posterior: false, ...extra,
  };
}
function cierre(extra: Partial<CierreCaja> = {}): CierreCaja {
  return {
    id: 'k1', sucursal_id: 'suc-1', sucursal_nombre: 'Centro', dia: '2026-11-02', desde: '2026-11-02T05:00:00.000Z',
    hasta: '2026-11-02T23:00:00.000Z', cerrado_at: '2026-11-02T23:00:00.000Z', cerrado_by: 'st-1', cerrado_por: 'Vera Ruiz',
    esperado_efectivo: 180, contado_efectivo: 175.5, diferencia: -4.5, nota: 'Vuelto', resumen: figuras,
    reabierto_at: null, reabierto_by: null, reabierto_por: null, ...extra,
  };
}

function page(handlers: Record<string, (args: unknown[]) => unknown>, staff = 'local-dueno') {
  const store = memoryStore({ 'optica_current_staff:local-optica': staff });
  return renderApp({ ...store.handlers, ...appHandlers(), ...handlers }, '/caja');
}

describe('caja', () => {
  it('shows the day by medium, member and annulled; closes with the count, the note and the difference', async () => {
    let closed: CierreCaja | null = null;
    const { fake } = page({
      getCaja: () => day({ cierre: closed }),
      listCierresCaja: () => (closed ? [closed] : []),
      cerrarCaja: (args) => {
        const input = args[0] as { contado: number; nota: string };
        closed = cierre({ contado_efectivo: input.contado, diferencia: input.contado - 180, nota: input.nota });
        return closed;
      },
    });
    await shopReady();
    const medios = await screen.findByRole('region', { name: 'Por medio de pago' });
    expect(within(medios).getByRole('rowheader', { name: 'Tarjeta de débito' })).toBeTruthy();
    expect(within(medios).getByText('S/ 380.00')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Por persona' })).getByText('Vera Ruiz')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Anulados' })).getByText('N° 000042')).toBeTruthy();
    expect(screen.getByText('Todavía no hay cierres de caja.')).toBeTruthy();

    const form = screen.getByRole('form', { name: 'Cerrar caja' });
    fireEvent.change(within(form).getByLabelText('Efectivo contado'), { target: { value: '185' } });
    expect(within(form).getByText('Diferencia · Sobrante')).toBeTruthy();
    expect(within(form).getByText('+S/ 5.00')).toBeTruthy();
    fireEvent.change(within(form).getByLabelText('Efectivo contado'), { target: { value: '175.5' } });
    expect(within(form).getByText('S/ -4.50')).toBeTruthy();
    fireEvent.change(within(form).getByLabelText('Nota'), { target: { value: 'Vuelto' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Cerrar caja' }));

    const print = await screen.findByRole('dialog', { name: 'Imprimir cierre de caja' });
    expect(within(print).getAllByText('Diferencia · Faltante').length).toBeGreaterThan(0);
    expect(fake.callsOf('cerrarCaja').map((c) => [c.args, c.ctx.actorId])).toEqual([
      [[{ sucursalId: null, dia: '2026-11-02', contado: 175.5, nota: 'Vuelto' }], 'local-dueno'],
    ]);
    fireEvent.click(within(print).getByRole('button', { name: 'Cerrar' }));
    const closedDay = await screen.findByRole('region', { name: 'Caja cerrada' });
    expect(within(closedDay).getByText('S/ 175.50')).toBeTruthy();
    const history = screen.getByRole('region', { name: 'Cierres anteriores' });
    await waitFor(() => expect(within(history).getByRole('button', { name: /^Reabrir cierre/ })).toBeTruthy());
  });

  it('offers no reopening to a counter without PINs', async () => {
    page({ getCaja: () => day({ cierre: cierre() }), listCierresCaja: () => [cierre()] }, 's2');
    await shopReady();
    const history = await screen.findByRole('region', { name: 'Cierres anteriores' });
    await within(history).findByRole('button', { name: /^Imprimir cierre/ });
    expect(within(history).queryByRole('button', { name: /^Reabrir/ })).toBeNull();
  });

  it('prints a close as the shop reads it', () => {
    const shop = { nombre: 'Óptica Sol', telefono: '', email: '', sucursal: 'Centro', ruc: '20100070970' };
    const model = cierreCaja(cierre(), shop);
    expect(model.medios.map((m) => `${m.label} ${m.detail} ${m.amount}`)).toContain('Efectivo 2 cobros S/ 180.00');
    expect([model.esperado, model.contado, model.diferencia, model.diferenciaLabel]).toEqual(['S/ 180.00', 'S/ 175.50', 'S/ -4.50', 'Faltante']);
    expect(model.anulados[0].label).toBe('N° 000042');
    expect(cierreCaja(cierre({ diferencia: 0 }), shop).diferenciaLabel).toBe('Cuadra');
  });
});
