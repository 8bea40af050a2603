import { describe, expect, it } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import { queryKeys, isDataListKey, isShopKey } from './queryKeys';
import { invalidateDataLists, refreshShop, retryDelay } from './queryClient';
import { sectionOf, isAccountPath } from './sections';

describe('cache keys', () => {
  it('writes missing filters as empty texts and item searches in one normal form', () => {
    expect(queryKeys.historial('o', 's')).toEqual(['optica', 'historial', 'o', 's', '', '', '', '']);
    expect(queryKeys.items('o', 's', {})).toEqual(queryKeys.items('o', 's', { categoryId: 'all', plantillas: [], stocked: false }));
    expect(queryKeys.items('o', 's')[4]).toEqual({ q: '', categoryId: 'all', plantillas: [], limit: null, stocked: false, sort: '' });
    expect(queryKeys.staffActive('o')).toEqual(['optica', 'staff', 'o', 'active']);
  });

  it('puts each key in its invalidation group', () => {
    const lists = [queryKeys.items('o', 's'), queryKeys.historial('o', 's'), queryKeys.movements('o', 's'), queryKeys.categories('o'),
      queryKeys.proveedores('o'), queryKeys.marcas('o'), queryKeys.alertas('o', 's'), queryKeys.clientes('o'), queryKeys.gafas('c')];
    for (const k of lists) expect([isDataListKey(k), isShopKey(k)]).toEqual([true, false]);
    for (const k of [queryKeys.me(), queryKeys.sucursales('o')]) expect([isDataListKey(k), isShopKey(k)]).toEqual([false, true]);
    for (const k of [queryKeys.staff('o'), queryKeys.audit('o')]) expect([isDataListKey(k), isShopKey(k)]).toEqual([false, false]);
  });

  it('invalidates exactly its group', async () => {
    const client = new QueryClient();
    const keys = [queryKeys.me(), queryKeys.sucursales('o'), queryKeys.items('o', 's'), queryKeys.gafas('c'), queryKeys.staff('o'), queryKeys.audit('o')];
    for (const k of keys) client.setQueryData(k, 1);
    const stale = () => keys.map((k) => client.getQueryState(k)?.isInvalidated ?? false);
    await invalidateDataLists(client);
    expect(stale()).toEqual([false, false, true, true, false, false]);
    await refreshShop(client);
    expect(stale()).toEqual([true, true, true, true, false, false]);
  });

  it('waits 1, 2 and 4 seconds between retries', () => {
    expect([0, 1, 2, 10].map(retryDelay)).toEqual([1000, 2000, 4000, 30000]);
  });
});

describe('sections of paths', () => {
  it.each([
    ['/ventas', 'Atención'],
    ['/clientes', 'Atención'],
    ['/encargos', 'Atención'],
    ['/inventario', 'Stock'],
    ['/ingreso', 'Stock'],
    ['/movimientos/x', 'Stock'],
    ['/cuenta', null],
    ['/cuenta/personal', null],
    ['/ajustes', null],
    ['/otra', null],
  ])('%s belongs to %s', (path, want) => expect(sectionOf(path)?.label ?? null).toBe(want));
  it('knows the account paths', () => {
    expect(['/cuenta', '/cuenta/x', '/sucursales', '/ajustes', '/cuentas'].map(isAccountPath)).toEqual([true, true, true, true, false]);
  });
});

describe('reads behind the keys', () => {
  it('sends the branch and the search in normal form, and the history filters as options', async () => {
    const { installFakeClient } = await import('../ipc/fake');
    const { queries } = await import('./queries');
    const { historialQuery } = await import('../screens/ventas/queries');
    const fake = installFakeClient({ searchItems: [], searchHistorial: [] });
    await queries.items('o', 's', { q: 'rb', plantillas: ['montura'] }).queryFn!({} as never);
    await historialQuery('o', 's', 'ana', '', '', 'pendiente').queryFn!({} as never);
    expect(fake.calls.map((c) => c.args)).toEqual([
      [{ q: 'rb', categoryId: 'all', plantillas: ['montura'], sucursalId: 's', stocked: false }],
      ['ana', { cobro: 'pendiente' }],
    ]);
  });
});
