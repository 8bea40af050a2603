// The patients page over a fake core: the stored name order, the new-patient form's
// gate, the record's save of all five fields, and a failed undo from a sale card.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import { cliente, gafa, shopReady } from '../../testing/fixtures';

const lucia = cliente('c1', 'Lucía', 'Quispe Rojas', { telefono: '987654321', dni: '1234567' });
const jorge = cliente('c2', 'Jorge', 'Mamani');

function patients(stored: Record<string, string>, extra: Record<string, FakeHandler> = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno', ...stored });
  const r = renderApp({ ...store.handlers, ...appHandlers(), searchClientes: [jorge, lucia], ...extra }, '/clientes');
  return { ...r, store };
}

describe('patients list', () => {
  it.each([
    ['nombre', 'Por nombre', ['Jorge Mamani', 'Lucía Quispe Rojas']],
    ['raro', 'Por apellido', ['Mamani Jorge', 'Quispe Rojas Lucía']],
  ])('stored view %j selects %j and keeps the service order', async (value, chip, names) => {
    const { store } = patients({ optica_cliente_list_view: value });
    await shopReady();
    await waitFor(() => expect(screen.getByRole('tab', { name: chip }).getAttribute('aria-selected')).toBe('true'));
    const rows = screen.getAllByRole('button').filter((b) => b.classList.contains('cliente-row'));
    expect(rows.map((r) => r.querySelector('.cliente-row-name')?.textContent)).toEqual(names);
    expect(within(rows[1]).getByText('987 654 321')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Por apellido' }));
    await waitFor(() => expect(store.data.get('optica_cliente_list_view')).toBe('apellido'));
  });
});

describe('phones as people write them', () => {
  it('a mobile with the country code and a Lima landline', async () => {
    patients({}, {
      searchClientes: [
        cliente('c3', 'Ana', 'Torres', { telefono: '51999888777' }),
        cliente('c4', 'Luis', 'Paz', { telefono: '014253311' }),
      ],
    });
    await shopReady();
    expect(await screen.findByText('+51 999 888 777')).toBeTruthy();
    expect(screen.getByText('(01) 425 3311')).toBeTruthy();
  });
});

describe('patient dialogs', () => {
  it('"Guardar" of a new patient waits for given name and first surname', async () => {
    patients({});
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Nuevo cliente' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nuevo cliente' });
    const guardar = within(dialog).getByRole('button', { name: 'Guardar' }) as HTMLButtonElement;
    fireEvent.change(within(dialog).getByLabelText('Segundo apellido'), { target: { value: 'Vega' } });
    expect(guardar.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Primer apellido'), { target: { value: 'Torres' } });
    fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: 'Ana' } });
    expect(guardar.disabled).toBe(false);
  });

  // A lost answer: the person presses again and the service must see the same action
  // (same key) so it answers what it applied; after a success a new patient is a new action.
  it('"Guardar" again after a lost answer repeats the action\'s key; the next patient gets a new one', async () => {
    let answers = 0;
    const { fake } = patients({}, {
      createCliente: () => {
        answers += 1;
        if (answers === 1) return new FakeOperationError('ServiceError', 'No hay conexión con el servidor.');
        return cliente('c9', 'Ana', 'Torres');
      },
    });
    await shopReady();
    const fill = async () => {
      fireEvent.click(await screen.findByRole('button', { name: 'Nuevo cliente' }));
      const dialog = await screen.findByRole('dialog', { name: 'Nuevo cliente' });
      fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: 'Ana' } });
      fireEvent.change(within(dialog).getByLabelText('Primer apellido'), { target: { value: 'Torres' } });
      return dialog;
    };
    const dialog = await fill();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('No hay conexión con el servidor.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Nuevo cliente' })).toBeNull());
    await fill();
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Nuevo cliente' })).getByRole('button', { name: 'Guardar' }));
    await waitFor(() => expect(fake.callsOf('createCliente')).toHaveLength(3));
    const keys = fake.callsOf('createCliente').map((c) => c.ctx.idempotencyKey);
    expect(keys[0]).toMatch(/^[0-9a-f]{32}:[0-9a-f]{14}$/);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[0]);
    expect(fake.callsOf('searchClientes').every((c) => c.ctx.idempotencyKey === undefined)).toBe(true);
  });

  it('"Cancelar" waits for a save under way, like Escape and ×', async () => {
    let release: (c: unknown) => void = () => {};
    patients({}, { createCliente: () => new Promise((r) => { release = r; }) });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Nuevo cliente' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nuevo cliente' });
    fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: 'Ana' } });
    fireEvent.change(within(dialog).getByLabelText('Primer apellido'), { target: { value: 'Torres' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    await waitFor(() => expect(within(dialog).getByRole('button', { name: 'Guardar' }).getAttribute('aria-busy')).toBe('true'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancelar' }));
    expect(screen.getByRole('dialog', { name: 'Nuevo cliente' })).toBeTruthy();
    release(cliente('c9', 'Ana', 'Torres'));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Nuevo cliente' })).toBeNull());
  });

  it('the record sends all five fields, so a stored document the core refuses must be corrected', async () => {
    let answers = 0;
    const { fake } = patients({}, {
      updateCliente: (args: unknown[]) => {
        answers += 1;
        if (answers === 1) return new FakeOperationError('InvalidFieldError', 'DNI o carnet de extranjería inválido', 400);
        return { ...lucia, dni: (args[1] as { dni: string }).dni };
      },
    });
    await shopReady();
    fireEvent.click(await screen.findByText('Quispe Rojas Lucía'));
    const dialog = await screen.findByRole('dialog', { name: 'Lucía Quispe Rojas' });
    expect((within(dialog).getByLabelText('Segundo apellido') as HTMLInputElement).value).toBe('Rojas');
    expect((within(dialog).getByLabelText('Teléfono') as HTMLInputElement).value).toBe('987 654 321');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('DNI o carnet de extranjería inválido');
    fireEvent.change(within(dialog).getByLabelText('DNI'), { target: { value: '45871236' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect(await screen.findByText('Cliente actualizado')).toBeTruthy();
    expect(fake.callsOf('updateCliente')[1].args).toEqual([
      'c1', { nombre: 'Lucía', apellido: 'Quispe Rojas', dni: '45871236', telefono: '987 654 321', fechaNacimiento: '' },
    ]);
  });

  it('a refused undo from a sale card is shown on the card', async () => {
    const { fake } = patients({}, {
      listGafasForCliente: [gafa('g1', lucia, 320)],
      undoGafa: new FakeOperationError('ServiceError', 'Movimiento no encontrado o ya revertido'),
    });
    await shopReady();
    fireEvent.click(await screen.findByText('Quispe Rojas Lucía'));
    const dialog = await screen.findByRole('dialog', { name: 'Lucía Quispe Rojas' });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Ventas' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Deshacer' }));
    // Asked first; Escape answers only the question, the patient's record stays open.
    expect((await screen.findByRole('dialog', { name: 'Deshacer la venta' })).textContent).toContain('¿Deshacer la venta de Lucía Quispe Rojas?');
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Deshacer la venta' })).toBeNull());
    expect(screen.getByRole('dialog', { name: 'Lucía Quispe Rojas' })).toBeTruthy();
    expect(fake.callsOf('undoGafa')).toHaveLength(0);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Deshacer' }));
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Deshacer la venta' })).getByRole('button', { name: 'Deshacer la venta' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Movimiento no encontrado o ya revertido');
  });
});
