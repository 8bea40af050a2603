import { describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { useBusyAction } from './useBusyAction';
import { CANCELADO, OperationError } from '../ipc/errors';

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('busy action', () => {
  it('runs one action at a time, busy meanwhile, and clears the previous error', async () => {
    const { result } = renderHook(() => useBusyAction());
    act(() => result.current.setError('antes'));
    const gate = deferred();
    const first = vi.fn(() => gate.promise);
    const second = vi.fn(async () => {});
    let running!: Promise<void>;
    act(() => {
      running = result.current.run(first);
    });
    expect(result.current.busy).toBe(true);
    expect(result.current.isRunning()).toBe(true);
    expect(result.current.error).toBeNull();
    await act(() => result.current.run(second));
    expect(second).not.toHaveBeenCalled();
    await act(async () => {
      gate.resolve();
      await running;
    });
    expect(first).toHaveBeenCalledTimes(1);
    expect(result.current.busy).toBe(false);
    expect(result.current.isRunning()).toBe(false);
    await act(() => result.current.run(second));
    expect(second).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a failure shows its message', new Error('No se pudo'), {}, 'No se pudo', 0],
    ['a cancelled prompt shows too when not silenced', new Error(CANCELADO), {}, CANCELADO, 0],
    ['a cancelled prompt is silent when asked', new Error(CANCELADO), { silentCancel: true }, null, 1],
    ['only the cancellation is silent', new Error('Sin permiso'), { silentCancel: true }, 'Sin permiso', 0],
    ['a failure may read with its kind', new OperationError('ApiError', 'Prohibido', 403), { describe: (e: unknown) => `${(e as Error).name}: ${(e as Error).message}` }, 'ApiError: Prohibido', 0],
  ])('%s', async (_name, failure, options, shown, cancels) => {
    const { result } = renderHook(() => useBusyAction());
    const onCancel = vi.fn();
    await act(() =>
      result.current.run(async () => {
        throw failure;
      }, { ...options, onCancel }),
    );
    expect(result.current.error).toBe(shown);
    expect(onCancel).toHaveBeenCalledTimes(cancels);
    expect(result.current.busy).toBe(false);
    expect(result.current.isRunning()).toBe(false);
  });
});
