// A change hands its action's id to each call it makes: two changes running at once
// (a stock entry saved in one dialog while another is still waiting) keep their own
// keys for every call, also for those made after a wait, and a change that failed
// repeats its keys when pressed again.
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { installFakeClient, FakeOperationError } from '../ipc/fake';
import { createProveedor, postMovement } from '../ipc/operations';
import { appHandlers, memoryStore } from '../testing/renderApp';
import { SucursalProvider } from './SucursalProvider';
import { useChange } from './changes';

function wrapper({ children }: { children: ReactNode }) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return (
    <QueryClientProvider client={client}>
      <SucursalProvider>{children}</SucursalProvider>
    </QueryClientProvider>
  );
}

// A new supplier, then the stock entry that names it: two calls with a wait between.
const entry = async (action: string, nombre: string) => {
  const proveedor = await createProveedor.as(action)(nombre, null, null);
  await postMovement.as(action)({ itemId: 'f1', tipo: 'ingreso', cantidad: 1, proveedorId: proveedor.id });
};

const actionOf = (key: unknown) => String(key).split(':')[0];

describe('useChange', () => {
  it('two changes at once keep their own action for every call', async () => {
    const waiting = new Map<string, () => void>();
    const fake = installFakeClient({
      ...appHandlers(),
      ...memoryStore().handlers,
      createProveedor: (args: unknown[]) =>
        new Promise((resolve) => waiting.set(args[0] as string, () => resolve({ id: `p-${args[0] as string}`, nombre: args[0] }))),
      postMovement: null,
    });
    const { result } = renderHook(
      () => ({ a: useChange(entry, 'dataLists', { guard: 'none' }), b: useChange(entry, 'dataLists', { guard: 'none' }) }),
      { wrapper },
    );
    let first!: Promise<void>;
    let second!: Promise<void>;
    act(() => {
      first = result.current.a('Ópticas Uno');
      second = result.current.b('Ópticas Dos');
    });
    await waitFor(() => expect(waiting.size).toBe(2));
    // The change that started first goes on while the other still waits.
    await act(async () => {
      waiting.get('Ópticas Uno')!();
      await first;
      waiting.get('Ópticas Dos')!();
      await second;
    });
    const keys = (name: string) => fake.callsOf(name).map((c) => c.ctx.idempotencyKey);
    const [uno, dos] = keys('createProveedor');
    expect(uno).toMatch(/^[0-9a-f]{32}:[0-9a-f]{14}$/);
    expect(actionOf(dos)).not.toBe(actionOf(uno));
    const movements = fake.callsOf('postMovement').map((c) => [(c.args[0] as { proveedorId: string }).proveedorId, actionOf(c.ctx.idempotencyKey)]);
    expect(movements).toEqual([
      ['p-Ópticas Uno', actionOf(uno)],
      ['p-Ópticas Dos', actionOf(dos)],
    ]);
  });

  it('a failed change sends the same keys when pressed again, a new one after success', async () => {
    let fail = true;
    const fake = installFakeClient({
      ...appHandlers(),
      ...memoryStore().handlers,
      createProveedor: (args: unknown[]) => ({ id: 'p1', nombre: args[0] }),
      postMovement: () => {
        if (fail) throw new FakeOperationError('ServiceError', 'No hay conexión con el servidor.');
        return null;
      },
    });
    const { result } = renderHook(() => useChange(entry, 'dataLists', { guard: 'none' }), { wrapper });
    await act(async () => {
      await expect(result.current('Lux')).rejects.toThrow('No hay conexión con el servidor.');
      fail = false;
      await result.current('Lux');
      await result.current('Lux');
    });
    const keys = fake.callsOf('postMovement').map((c) => c.ctx.idempotencyKey);
    expect(keys[1]).toBe(keys[0]);
    expect(actionOf(keys[2])).not.toBe(actionOf(keys[0]));
  });
});
