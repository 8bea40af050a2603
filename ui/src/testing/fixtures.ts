// Records for the counter's tests: a patient, a frame and a sale built from them.
import { screen } from '@testing-library/react';
import type { Cliente, Cobro, Gafa, Item } from '../domain/records';
import { defaultRx } from '../domain/rx';

export function cliente(id: string, nombre: string, apellido: string, extra: Partial<Cliente> = {}): Cliente {
  return {
    id, nombre, apellido, telefono: null, dni: null, fecha_nacimiento: null, notas: null, activo: 1,
    created_at: '2026-11-02T15:00:00.000Z', created_by: null, updated_by: null, ...extra,
  };
}

export function frame(id: string, nombre: string, precio: number, stock: number, extra: Partial<Item> = {}): Item {
  return {
    id, category_id: 'cat-montura', category_nombre: 'Monturas', plantilla: 'montura', codigo: null, nombre, precio,
    stock_minimo: 0, attrs: {}, activo: 1, created_at: '', updated_at: '', stock_actual: stock, created_by: null, updated_by: null,
    ...extra,
  };
}

export function cobro(id: string, monto: number, extra: Partial<Cobro> = {}): Cobro {
  return {
    id, gafa_id: 'g1', monto, medio: 'efectivo', created_at: '2026-11-03T15:00:00.000Z', created_by: null,
    created_by_nombre: null, created_by_role: null, anulado_at: null, anulado_by: null, anulado_by_nombre: null,
    anulado_by_role: null, ...extra,
  };
}

export function gafa(id: string, c: Cliente, precio: number, extra: Partial<Gafa> = {}): Gafa {
  return {
    id, cliente_id: c.id, sucursal_id: 'suc-1', rx: defaultRx(), lunas: {}, notas: null,
    created_at: '2026-11-03T15:00:00.000Z', controla_cobro: 1, cliente: c,
    items: [{ id: `${id}-l`, gafa_id: id, item_id: 'f1', cantidad: 1, movement_id: 'mv', precio_unitario: precio, item_nombre: 'Ray-Ban 2140 Negro', item_codigo: 'M-RB-2140', item_plantilla: 'montura' }],
    cobros: [], created_by: null, updated_by: null, created_by_nombre: null, updated_by_nombre: null, created_by_role: null,
    updated_by_role: null, rx_updated_at: null, rx_updated_by: null, rx_updated_by_nombre: null, rx_updated_by_role: null,
    lunas_updated_at: null, lunas_updated_by: null, lunas_updated_by_nombre: null, lunas_updated_by_role: null, ...extra,
  };
}

// The main area is rebuilt once the active branch is known; act after that.
export async function shopReady() {
  await screen.findByRole('button', { name: 'Óptica Sol, sucursal Centro' }, { timeout: 20000 });
}
