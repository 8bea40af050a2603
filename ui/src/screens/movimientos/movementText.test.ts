// What the ledger shows of a movement's texts, and when it offers undo.
import { describe, expect, it } from 'vitest';
import type { Movement } from '../../domain/records';
import { canUndoMovement, movementSummary, shownText } from './movementText';
import { movementFacts } from './MovementDetailDialog';

function mov(extra: Partial<Movement> = {}): Movement {
  return {
    id: 'm1', item_id: 'i1', sucursal_id: 's1', tipo: 'ingreso', cantidad: 2, motivo: null, proveedor: null, proveedor_id: null,
    referencia: null, created_at: '2026-12-15T15:04:00.000Z', reverted_at: null, reverts_id: null, item_nombre: 'Wayfarer',
    item_codigo: null, cliente_nombre: null, created_by: null, updated_by: null, controla_cobro: null, cobrado: null, saldo: null, gafa_id: null,
    ...extra,
  };
}

describe('shown reference texts', () => {
  it.each([
    ['Factura 001-2345', 'Factura 001-2345'],
    ['  Guía 12  ', 'Guía 12'],
    ['', ''],
    ['   ', ''],
    [null, ''],
    ['6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5b', ''],
    ['6F1C2A9E-3B4D-4E5F-8A9B-0C1D2E3F4A5B', ''],
    ['6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5', '6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5'],
    ['Revierte 6f1c2a9e', ''],
    ['Revierte   6F1C2A9E', ''],
    ['revierte 6f1c2a9e', ''],
    ['Revierte 6f1c2a9', 'Revierte 6f1c2a9'],
    ['Revierte la venta', 'Revierte la venta'],
    ['Deshacer movimiento', ''],
    ['Deshacer movimiento ', ''],
    ['Deshacer movimientos', 'Deshacer movimientos'],
  ])('%j → %j', (text, shown) => {
    expect(shownText(text)).toBe(shown);
  });

  it('an undo entry shows only its type; the undone movement says "revertido"', () => {
    const entry = mov({ tipo: 'ajuste', cantidad: -2, motivo: 'Deshacer movimiento', referencia: 'Revierte 6f1c2a9e', reverts_id: 'x' });
    expect(movementSummary(entry)).toBe('Ajuste');
    const undone = mov({ proveedor: 'Lab Norte', referencia: 'Guía 7', reverted_at: '2026-12-15T16:00:00.000Z' });
    expect(movementSummary(undone)).toBe('Ingreso · Lab Norte · Guía 7 · revertido');
    const sale = mov({ tipo: 'salida_venta', cantidad: -1, cliente_nombre: 'Ana Torres', referencia: '6f1c2a9e-3b4d-4e5f-8a9b-0c1d2e3f4a5b' });
    expect(movementSummary(sale)).toBe('Salida venta · Ana Torres');
  });

  it('the detail leaves empty facts out and shows money only for sales that track payments', () => {
    const labels = (m: Movement) => movementFacts(m).map(([l]) => l);
    expect(labels(mov({ item_codigo: ' ' }))).toEqual(['Tipo', 'Cuándo']);
    const sale = mov({ tipo: 'salida_venta', cliente_nombre: 'Ana', controla_cobro: 1, cobrado: 100, saldo: 0 });
    expect(movementFacts(sale).filter(([l]) => l === 'Pagado' || l === 'Saldo')).toEqual([['Pagado', 'S/ 100.00'], ['Saldo', 'S/ 0.00']]);
    expect(labels({ ...sale, controla_cobro: 0 })).not.toContain('Pagado');
  });
});

describe('undo availability', () => {
  it.each([
    [{}, true, 'dueno', true],
    [{}, false, 'dueno', false],
    [{}, true, 'vendedor', false],
    [{}, true, null, false],
    [{ reverted_at: '2026-12-15T16:00:00.000Z' }, true, 'dueno', false],
    [{ reverts_id: 'm0' }, true, 'dueno', false],
  ] as const)('%j allowUndo=%s role=%s → %s', (extra, allow, role, expected) => {
    expect(canUndoMovement(mov(extra), allow, role)).toBe(expected);
  });
});
