// The ledger over a fake core: what is asked for, day groups and dimmed undone rows,
// undo offered only to the owner, and a refused undo shown where it was asked for.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import type { Movement } from '../../domain/records';
import { shopReady } from '../../testing/fixtures';

function mov(id: string, extra: Partial<Movement> = {}): Movement {
  return {
    id, item_id: 'i1', sucursal_id: 'suc-1', tipo: 'ingreso', cantidad: 2, motivo: null, proveedor: null, proveedor_id: null,
    referencia: null, created_at: new Date().toISOString(), reverted_at: null, reverts_id: null, item_nombre: 'Wayfarer',
    item_codigo: 'M-1', cliente_nombre: null, created_by: null, updated_by: null, controla_cobro: null, cobrado: null, saldo: null, gafa_id: null,
    ...extra,
  };
}
const entry = mov('m1', { proveedor: 'Lab Norte' });
const undone = mov('m2', { tipo: 'merma', cantidad: -1, item_nombre: 'Estuche', reverted_at: new Date().toISOString() });
const undoEntry = mov('m3', { tipo: 'ajuste', cantidad: 1, item_nombre: 'Estuche', motivo: 'Deshacer movimiento', referencia: 'Revierte abcdef12', reverts_id: 'm2' });

function ledger(staffId: string, extra: Record<string, FakeHandler> = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': staffId });
  return renderApp({ ...store.handlers, ...appHandlers(), listMovements: [undoEntry, undone, entry], ...extra }, '/movimientos');
}

describe('movements', () => {
  it('lists the latest 150 under a day heading, dims undone rows and hides machine-made texts', async () => {
    const { fake } = ledger('local-dueno');
    await shopReady();
    expect(await screen.findByRole('heading', { level: 2, name: 'Hoy' })).toBeTruthy();
    expect(fake.callsOf('listMovements')[0].args).toEqual([{ limit: 150 }]);
    const rows = screen.getAllByRole('button').filter((b) => b.classList.contains('movement-row'));
    expect(rows).toHaveLength(3);
    expect(rows[0].textContent).toMatch(/ · Ajuste\+1$/);
    expect(rows[1].classList.contains('is-reverted')).toBe(true);
    expect(rows[1].textContent).toContain('Merma · revertido');
    expect(within(rows[2]).getByText(/Ingreso · Lab Norte/)).toBeTruthy();
    // Only the movement in force is offered undo.
    expect(screen.getAllByRole('button', { name: 'Deshacer' })).toHaveLength(1);

    fireEvent.click(within(screen.getByRole('tablist', { name: 'Tipo de movimiento' })).getByRole('tab', { name: 'Merma' }));
    await waitFor(() => expect(fake.callsOf('listMovements').at(-1)?.args).toEqual([{ tipo: 'merma', limit: 150 }]));
  });

  it('a salesperson is offered no undo, not even in the detail', async () => {
    ledger('s2');
    await shopReady();
    fireEvent.click(await screen.findByText('Wayfarer'));
    const dialog = await screen.findByRole('dialog', { name: 'Wayfarer' });
    expect(within(dialog).getByText('Lab Norte')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Deshacer' })).toBeNull();
  });

  it('a refused undo is shown under its row, and in the dialog when asked from there', async () => {
    const { fake } = ledger('local-dueno', { undoMovement: new FakeOperationError('ApiError', 'Deshacer está desactivado', 403) });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Deshacer' }));
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Deshacer el movimiento' })).getByRole('button', { name: 'Deshacer el movimiento' }));
    const item = screen.getByText('Wayfarer').closest('.movement-item') as HTMLElement;
    expect((await within(item).findByRole('alert')).textContent).toBe('Deshacer está desactivado');

    fireEvent.click(screen.getByText('Wayfarer'));
    const dialog = await screen.findByRole('dialog', { name: 'Wayfarer' });
    expect(within(dialog).queryByRole('alert')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Deshacer' }));
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Deshacer el movimiento' })).getByRole('button', { name: 'Deshacer el movimiento' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Deshacer está desactivado');
    expect(fake.callsOf('undoMovement').map((c) => c.args)).toEqual([['m1'], ['m1']]);
  });

  it('asks before undoing, even with PINs off: "Cancelar" and Escape leave the movement as it was', async () => {
    const { fake } = ledger('local-dueno', { undoMovement: null });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Deshacer' }));
    const ask = await screen.findByRole('dialog', { name: 'Deshacer el movimiento' });
    expect(ask.textContent).toContain('¿Deshacer el movimiento de Wayfarer?');
    fireEvent.click(within(ask).getByRole('button', { name: 'Cancelar' }));
    expect(screen.queryByRole('dialog', { name: 'Deshacer el movimiento' })).toBeNull();

    // Escape answers the question only: the detail dialog under it stays open.
    fireEvent.click(screen.getByText('Wayfarer'));
    const detail = await screen.findByRole('dialog', { name: 'Wayfarer' });
    fireEvent.click(within(detail).getByRole('button', { name: 'Deshacer' }));
    await screen.findByRole('dialog', { name: 'Deshacer el movimiento' });
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Deshacer el movimiento' })).toBeNull());
    expect(screen.getByRole('dialog', { name: 'Wayfarer' })).toBeTruthy();
    expect(fake.callsOf('undoMovement')).toHaveLength(0);

    fireEvent.click(within(detail).getByRole('button', { name: 'Deshacer' }));
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Deshacer el movimiento' })).getByRole('button', { name: 'Deshacer el movimiento' }));
    await waitFor(() => expect(fake.callsOf('undoMovement').map((c) => c.args)).toEqual([['m1']]));
  });

  it("a sale's stock-out is not offered undo: it links to its sale instead", async () => {
    const saleOut = mov('m9', { tipo: 'salida_venta', cantidad: -1, item_nombre: 'Aviador', referencia: 'g-1', cliente_nombre: 'Ana Chávez', gafa_id: 'g 1' });
    ledger('local-dueno', { listMovements: [saleOut] });
    await shopReady();
    const item = (await screen.findByText('Aviador')).closest('.movement-item') as HTMLElement;
    expect(within(item).queryByRole('button', { name: 'Deshacer' })).toBeNull();
    expect(within(item).getByRole('link', { name: 'Ver venta' }).getAttribute('href')).toBe('/ventas?gafa=g%201');

    fireEvent.click(screen.getByText('Aviador'));
    const dialog = await screen.findByRole('dialog', { name: 'Aviador' });
    expect(dialog.textContent).toContain('Esta salida es de una venta: deshaz la venta');
    expect(within(dialog).getByRole('link', { name: 'Ver la venta' }).getAttribute('href')).toBe('/ventas?gafa=g%201');
    expect(within(dialog).queryByRole('button', { name: 'Deshacer' })).toBeNull();
  });
});
