// The inventory page over a fake core: a negative stock and its correction, a refused
// correction shown in the dialog, and a stock entry from a supplier typed as new.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import { frame, shopReady } from '../../testing/fixtures';

const faltante = frame('f1', 'Wayfarer', 300, -2, { attrs: { modelo: 'Wayfarer', marca: 'Ray-Ban' } });
const estuche = frame('f2', 'Estuche rígido', 20, 5, { plantilla: 'generico', category_id: 'cat-funda' });

function inventory(extra: Record<string, FakeHandler> = {}, path = '/inventario') {
  const store = memoryStore({ 'optica_current_staff:local-optica': 'local-dueno' });
  return renderApp({ ...store.handlers, ...appHandlers(), searchItems: [faltante, estuche], ...extra }, path);
}

describe('inventory', () => {
  it('a negative stock shows 0 with what is missing, and a count of 0 settles it', async () => {
    const { fake } = inventory({ postInventarioAjustes: 1 });
    await shopReady();
    const row = (await screen.findByText('Wayfarer')).closest('.item-row') as HTMLElement;
    expect(within(row).getByText('faltan 2')).toBeTruthy();
    expect(within(row).getByTitle('Hay 0 en estante. El libro marca \u22122 (más salidas que ingresos).')).toBeTruthy();
    expect(fake.callsOf('searchItems')[0].args[0]).toMatchObject({ limit: 1000, stocked: true });

    fireEvent.click(row);
    const dialog = await screen.findByRole('dialog', { name: 'Corregir stock' });
    expect((within(dialog).getByLabelText('Hay ahora') as HTMLInputElement).value).toBe('0');
    expect(within(dialog).getByText('+2')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect(await screen.findByText('Stock actualizado · Wayfarer')).toBeTruthy();
    expect(fake.callsOf('postInventarioAjustes')[0].args).toEqual([[{ itemId: 'f1', counted: 0 }]]);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('a refused correction stays open with the message; no difference disables "Guardar"', async () => {
    inventory({ postInventarioAjustes: new FakeOperationError('ApiError', 'No tienes permiso', 403) });
    await shopReady();
    fireEvent.click(await screen.findByText('Estuche rígido'));
    const dialog = await screen.findByRole('dialog', { name: 'Corregir stock' });
    const guardar = within(dialog).getByRole('button', { name: 'Guardar' }) as HTMLButtonElement;
    expect(guardar.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Hay ahora'), { target: { value: '7' } });
    expect(within(dialog).getByText('+2')).toBeTruthy();
    fireEvent.click(guardar);
    expect((await within(dialog).findByRole('alert')).textContent).toBe('No tienes permiso');
    expect(screen.getByRole('dialog', { name: 'Corregir stock' })).toBeTruthy();
  });

  it('an entry from a supplier that was searched and not found registers him and the units in one run', async () => {
    const { fake } = inventory(
      {
        listProveedores: [{ id: 'p1', nombre: 'Lab Norte', telefono: '987654321', notas: null, activo: 1, created_at: '' }],
        createProveedor: (args: unknown[]) => ({ id: 'p2', nombre: args[0], telefono: null, notas: null, activo: 1, created_at: '' }),
        postMovement: 'mv1',
      },
      '/ingreso',
    );
    await shopReady();
    const dialog = await screen.findByRole('dialog', { name: 'Ingreso' });
    fireEvent.click(await within(dialog).findByText('Estuche rígido'));
    const cantidad = within(dialog).getByLabelText('Cantidad') as HTMLInputElement;
    expect(cantidad.value).toBe('1');
    fireEvent.change(cantidad, { target: { value: '3' } });
    fireEvent.change(within(dialog).getByLabelText('Buscar proveedor existente'), { target: { value: 'Mayorista Sur' } });
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Registrar proveedor nuevo' }));
    expect((within(dialog).getByLabelText('Nombre') as HTMLInputElement).value).toBe('Mayorista Sur');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar ingreso' }));
    expect(await screen.findByText('Ingreso: +3 · Estuche rígido')).toBeTruthy();
    expect(fake.callsOf('createProveedor')[0].args).toEqual(['Mayorista Sur', null, null]);
    expect(fake.callsOf('postMovement')[0].args).toEqual([{ itemId: 'f2', tipo: 'ingreso', cantidad: 3, proveedorId: 'p2' }]);
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Ingreso' })).toBeNull());
  });

  it('a quantity of 0 registers nothing; a blank new supplier asks for the name', async () => {
    const { fake } = inventory({ listProveedores: [] }, '/inventario?ingreso=1');
    await shopReady();
    const dialog = await screen.findByRole('dialog', { name: 'Ingreso' });
    fireEvent.click(await within(dialog).findByText('Wayfarer'));
    fireEvent.change(within(dialog).getByLabelText('Cantidad'), { target: { value: '0' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar ingreso' }));
    fireEvent.change(within(dialog).getByLabelText('Cantidad'), { target: { value: '2' } });
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Proveedor nuevo' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar ingreso' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Completa el nombre del proveedor');
    expect(fake.callsOf('postMovement')).toEqual([]);
  });
});

describe('what is typed is what is saved', () => {
  it('"Hay ahora" shows 0 when "-3" is typed, and 0 is what is saved', async () => {
    const { fake } = inventory({ postInventarioAjustes: 1 });
    await shopReady();
    fireEvent.click(await screen.findByText('Wayfarer'));
    const dialog = await screen.findByRole('dialog', { name: 'Corregir stock' });
    const hay = within(dialog).getByLabelText('Hay ahora') as HTMLInputElement;
    fireEvent.change(hay, { target: { value: '-3' } });
    expect(hay.value).toBe('0');
    expect(within(dialog).getByText('+2')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    expect(await screen.findByText('Stock actualizado · Wayfarer')).toBeTruthy();
    expect(fake.callsOf('postInventarioAjustes')[0].args).toEqual([[{ itemId: 'f1', counted: 0 }]]);
  });

  it('a supplier name typed in full is that supplier; other text left in the search asks for a choice', async () => {
    const { fake } = inventory(
      { listProveedores: [{ id: 'p1', nombre: 'Lab Norte', telefono: null, notas: null, activo: 1, created_at: '' }], postMovement: 'mv1' },
      '/ingreso',
    );
    await shopReady();
    const dialog = await screen.findByRole('dialog', { name: 'Ingreso' });
    fireEvent.click(await within(dialog).findByText('Estuche rígido'));
    const search = within(dialog).getByLabelText('Buscar proveedor existente');
    fireEvent.change(search, { target: { value: 'lab nor' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar ingreso' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Elige el proveedor de la lista o registra uno nuevo');
    expect(fake.callsOf('postMovement')).toEqual([]);
    fireEvent.change(search, { target: { value: ' lab norte ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar ingreso' }));
    expect(await screen.findByText('Ingreso: +1 · Estuche rígido')).toBeTruthy();
    expect(fake.callsOf('postMovement')[0].args).toEqual([{ itemId: 'f2', tipo: 'ingreso', cantidad: 1, proveedorId: 'p1' }]);
  });
});
