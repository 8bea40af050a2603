// The lab-orders page over a fake core: the list of the branch's orders with state and
// age, the state filter, the one-step button and its refusal on the row, a new order,
// and an order made from a sale that carries the sale's ticket text and its id.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import type { Encargo } from '../../domain/records';
import { cliente, gafa, shopReady } from '../../testing/fixtures';
import { ageText, advanceLabel } from './encargoList';

function order(id: string, ticket: string, status: Encargo['status'], extra: Partial<Encargo> = {}): Encargo {
  return {
    id, sucursal_id: 'suc-1', ticket, notas: null, status, created_at: '2026-11-02T15:00:00.000Z',
    updated_at: '2026-11-02T15:00:00.000Z', gafa_id: null, ...extra,
  };
}

const enviado = order('e1', 'LAB-001 Ana', 'enviado', { notas: 'Antirreflejo' });
const listo = order('e2', 'LAB-002 Jorge', 'listo', { gafa_id: '3f2a9c1b-0000' });

function page(extra: Record<string, FakeHandler> = {}, path = '/encargos') {
  const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
  return renderApp(
    {
      ...store.handlers,
      ...appHandlers(),
      listEncargos: (args: unknown[]) => (args[0] === 'listo' ? [listo] : args[0] === 'entregado' ? [] : [enviado, listo]),
      ...extra,
    },
    path,
  );
}

describe('lab orders list', () => {
  it('shows the open orders with state, age and the next-state button; the chips filter by state', async () => {
    const { fake } = page();
    await shopReady();
    const row = (await screen.findByText('LAB-001 Ana')).closest('.encargo-row') as HTMLElement;
    expect(within(row).getByText('Antirreflejo')).toBeTruthy();
    expect(within(row).getByText('Enviado')).toBeTruthy();
    expect(within(row).getByRole('button', { name: 'Recibido: LAB-001 Ana' })).toBeTruthy();
    const other = screen.getByText('LAB-002 Jorge').closest('.encargo-row') as HTMLElement;
    expect(within(other).getByRole('link', { name: 'Venta 3F2A9C1B' }).getAttribute('href')).toBe('/ventas?gafa=3f2a9c1b-0000');
    expect(within(other).getByRole('button', { name: 'Entregado: LAB-002 Jorge' })).toBeTruthy();

    fireEvent.click(within(screen.getByRole('tablist', { name: 'Estado' })).getByRole('tab', { name: 'Listo' }));
    await waitFor(() => expect(screen.queryByText('LAB-001 Ana')).toBeNull());
    expect(fake.callsOf('listEncargos').map((c) => c.args)).toEqual([[], ['listo']]);
    fireEvent.click(within(screen.getByRole('tablist', { name: 'Estado' })).getByRole('tab', { name: 'Entregado' }));
    expect(await screen.findByText('Sin encargos en estado Entregado.')).toBeTruthy();
    fake.assertNoUnexpected();
  });

  it('moves an order one state in a guarded run; a refusal shows on that row', async () => {
    let refuse = true;
    const { fake } = page({
      advanceEncargo: (args: unknown[]) =>
        refuse ? new FakeOperationError('ApiError', 'No tienes permiso', 403) : { ...enviado, id: args[0], status: 'recibido' },
    });
    await shopReady();
    const row = (await screen.findByText('LAB-001 Ana')).closest('.encargo-row') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Recibido: LAB-001 Ana' }));
    expect((await within(row).findByRole('alert')).textContent).toBe('No tienes permiso');
    refuse = false;
    fireEvent.click(within(row).getByRole('button', { name: 'Recibido: LAB-001 Ana' }));
    expect(await screen.findByText('LAB-001 Ana · Recibido')).toBeTruthy();
    expect(fake.callsOf('advanceEncargo').map((c) => [c.args, c.ctx.actorId])).toEqual([[['e1'], 'local-dueno'], [['e1'], 'local-dueno']]);
    await waitFor(() => expect(fake.callsOf('listEncargos').length).toBeGreaterThan(1));
  });

  it('a new order needs a ticket text; notes are sent only when written', async () => {
    const { fake } = page({ createEncargo: (args: unknown[]) => order('e9', args[0] as string, 'enviado') });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Nuevo encargo' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nuevo encargo' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Crear encargo' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('Escribe el ticket del encargo');
    fireEvent.change(within(dialog).getByLabelText('Ticket'), { target: { value: 'LAB-003' } });
    fireEvent.change(within(dialog).getByLabelText('Notas'), { target: { value: '   ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Crear encargo' }));
    expect(await screen.findByText('Encargo creado · LAB-003')).toBeTruthy();
    expect(fake.callsOf('createEncargo')[0].args).toEqual(['LAB-003', null, null]);
  });

  it('the encargo link marks a delivered order under "Entregado"', async () => {
    const done = order('e5', 'LAB-005', 'entregado');
    page({ listEncargos: (args: unknown[]) => (args[0] === 'entregado' ? [done] : [enviado]) }, '/encargos?encargo=e5');
    await shopReady();
    const row = (await screen.findByText('LAB-005')).closest('.encargo-row') as HTMLElement;
    await waitFor(() => expect(row.getAttribute('aria-current')).toBe('true'));
    expect(within(screen.getByRole('tablist', { name: 'Estado' })).getByRole('tab', { name: 'Entregado' }).getAttribute('aria-selected')).toBe('true');
    expect(within(row).queryByRole('button', { name: /Entregado:/ })).toBeNull();
  });
});

describe('laboratory, promised day, cost and WhatsApp', () => {
  it('marks late orders, shows the laboratory and a cost only when sent, and links a ready order to WhatsApp', async () => {
    const late = order('e3', 'LAB-010', 'recibido', { proveedor_nombre: 'Lab Visión', fecha_prometida: '2020-01-02' });
    const ready = order('e4', 'LAB-011', 'listo', {
      gafa_id: 'g-4', cliente_nombre: 'Lucía María', cliente_apellido: 'Quispe', cliente_telefono: '987654321',
      fecha_prometida: '2020-01-02', costo: 85.5,
    });
    const landline = order('e5', 'LAB-012', 'listo', { gafa_id: 'g-5', cliente_nombre: 'Jorge', cliente_telefono: '014251234' });
    const later = order('e6', 'LAB-013', 'enviado', { fecha_prometida: '2099-12-31' });
    page({ listEncargos: [late, ready, landline, later] });
    await shopReady();
    const rowOf = async (t: string) => (await screen.findByText(t)).closest('.encargo-row') as HTMLElement;

    const lateRow = await rowOf('LAB-010');
    expect(within(lateRow).getByText('Atrasado')).toBeTruthy();
    expect(within(lateRow).getByText('Lab Visión')).toBeTruthy();
    expect(within(lateRow).queryByText(/^Costo/)).toBeNull();
    // Ready is no longer waiting on the laboratory: not late, whatever its promise.
    const readyRow = await rowOf('LAB-011');
    expect(within(readyRow).queryByText('Atrasado')).toBeNull();
    expect(within(readyRow).getByText('Costo S/ 85.50')).toBeTruthy();
    expect(within(await rowOf('LAB-013')).queryByText('Atrasado')).toBeNull();

    const link = within(readyRow).getByRole('link', { name: 'Avisar por WhatsApp: LAB-011' });
    const href = link.getAttribute('href') ?? '';
    expect(href.startsWith('https://wa.me/51987654321?text=')).toBe(true);
    const text = decodeURIComponent(href.split('?text=')[1]);
    expect(text).toMatch(/^Hola Lucía, sus lentes están listos en .+\. Puede pasar a recogerlos/);
    expect(link.getAttribute('target')).toBe('_blank');
    // A landline has no WhatsApp: no button; neither has an order still out.
    expect(within(await rowOf('LAB-012')).queryByRole('link', { name: /WhatsApp/ })).toBeNull();
    expect(within(lateRow).queryByRole('link', { name: /WhatsApp/ })).toBeNull();
  });

  it('changes an order\'s details in "Editar encargo", sending only what changed', async () => {
    const withLab = order('e3', 'LAB-010', 'enviado', { proveedor_id: 'p1', proveedor_nombre: 'Lab Visión', fecha_prometida: '2026-11-20' });
    const { fake } = page({
      listEncargos: [withLab],
      listProveedores: [
        { id: 'p1', nombre: 'Lab Visión', telefono: null, notas: null, activo: 1, created_at: '' },
        { id: 'p2', nombre: 'Lab Norte', telefono: null, notas: null, activo: 1, created_at: '' },
      ],
      updateEncargo: (args: unknown[]) => ({ ...withLab, ...(args[1] as object), proveedor_nombre: 'Lab Norte' }),
    });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Editar encargo LAB-010' }));
    const dialog = await screen.findByRole('dialog', { name: 'Editar encargo' });
    await waitFor(() => expect(within(dialog).getAllByRole('option').length).toBe(3));
    fireEvent.change(within(dialog).getByLabelText('Laboratorio'), { target: { value: 'p2' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect(await screen.findByText('Encargo actualizado · LAB-010')).toBeTruthy();
    expect(fake.callsOf('updateEncargo').map((c) => c.args)).toEqual([['e3', { proveedor_id: 'p2' }]]);
  });
});

describe('order from a sale', () => {
  it('starts with the sale ticket text and links the order to the sale', async () => {
    const lucia = cliente('c1', 'Lucía', 'Quispe');
    const sale = gafa('3f2a9c1b-aaaa', lucia, 320, { lunas: { tipo_foco: 'Monofocal', precio: 80 } });
    const { fake } = renderApp(
      {
        ...memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' }).handlers,
        ...appHandlers(),
        searchHistorial: [{ kind: 'gafa', cliente: lucia, gafa: sale }],
        createEncargo: (args: unknown[]) => order('e7', args[0] as string, 'enviado', { gafa_id: args[2] as string }),
      },
      '/ventas',
    );
    await shopReady();
    fireEvent.click(await screen.findByText('Lucía Quispe'));
    const detail = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    fireEvent.click(within(detail).getByRole('button', { name: 'Encargo' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nuevo encargo' });
    expect((within(dialog).getByLabelText('Ticket') as HTMLInputElement).value).toBe('Venta 3F2A9C1B · Lucía Quispe · Monofocal');
    fireEvent.change(within(dialog).getByLabelText('Notas'), { target: { value: 'Lab Norte' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Crear encargo' }));
    const link = await within(detail).findByRole('link', { name: 'Ver encargos' });
    expect(link.getAttribute('href')).toBe('/encargos?encargo=e7');
    expect(fake.callsOf('createEncargo')[0].args).toEqual(['Venta 3F2A9C1B · Lucía Quispe · Monofocal', 'Lab Norte', '3f2a9c1b-aaaa']);
    fake.assertNoUnexpected();
  });
});

describe('step back', () => {
  it('the owner takes a mis-pressed "Entregado" back to "Listo"; a salesperson is not offered it', async () => {
    const done = order('e5', 'LAB-005', 'entregado');
    const { fake } = page({
      listEncargos: (args: unknown[]) => (args[0] === 'entregado' ? [done] : [enviado]),
      stepBackEncargo: (args: unknown[]) => ({ ...done, id: args[0], status: 'listo' }),
    });
    await shopReady();
    fireEvent.click(within(await screen.findByRole('tablist', { name: 'Estado' })).getByRole('tab', { name: 'Entregado' }));
    const row = (await screen.findByText('LAB-005')).closest('.encargo-row') as HTMLElement;
    // An order just sent has no step back.
    expect(screen.queryByRole('button', { name: /Volver a .*: LAB-001 Ana/ })).toBeNull();
    fireEvent.click(within(row).getByRole('button', { name: 'Volver a Listo: LAB-005' }));
    expect(await screen.findByText('LAB-005 · Listo')).toBeTruthy();
    expect(fake.callsOf('stepBackEncargo').map((c) => c.args)).toEqual([['e5']]);
  });

  it('a salesperson without PINs sees no step back', async () => {
    const store = memoryStore({ 'optica_current_staff:local-optica': 's2' });
    renderApp({ ...store.handlers, ...appHandlers(), listEncargos: [order('e6', 'LAB-006', 'listo')] }, '/encargos');
    await shopReady();
    const row = (await screen.findByText('LAB-006')).closest('.encargo-row') as HTMLElement;
    expect(within(row).getByRole('button', { name: 'Entregado: LAB-006' })).toBeTruthy();
    expect(within(row).queryByRole('button', { name: /Volver a/ })).toBeNull();
  });
});

describe('lab slip', () => {
  it('a sale that cannot be read shows its error and "Imprimir" stays off', async () => {
    const { fake } = page({ getGafa: new FakeOperationError('ServiceError', 'No hay conexión con el servidor.') });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Imprimir orden LAB-002 Jorge' }));
    const dialog = await screen.findByRole('dialog', { name: 'Imprimir orden de laboratorio' });
    const alert = await within(dialog).findByRole('alert', {}, { timeout: 15000 });
    expect(alert.textContent).toBe('No se pudo leer la venta de este encargo: No hay conexión con el servidor.');
    expect((within(dialog).getByRole('button', { name: 'Imprimir' }) as HTMLButtonElement).disabled).toBe(true);
    expect(fake.callsOf('getGafa').length).toBeGreaterThan(0);
  }, 20000);
});

describe('order age and next step', () => {
  const now = new Date('2026-11-12T15:00:00.000Z');
  it.each([
    ['2026-11-12T14:00:00.000Z', 'Hoy'],
    ['2026-11-11T20:00:00.000Z', '1 día'],
    ['2026-11-02T15:00:00.000Z', '10 días'],
    ['no es fecha', ''],
  ])('ageText(%s) is "%s"', (iso, want) => expect(ageText(iso, now)).toBe(want));
  it('names the state each button moves to', () => {
    expect(['enviado', 'recibido', 'listo', 'entregado'].map(advanceLabel)).toEqual(['Recibido', 'Listo', 'Entregado', null]);
  });
});
