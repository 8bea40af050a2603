// The acting-staff procedures against a fake core: what travels in `ctx`, when the
// prompt is asked, and how the elevation follows its timer and the core's answers.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeClient, checkFakeAfterTest, FakeOperationError } from './fake';
import { registerStaffPrompt, runAsActor, ensureElevated, type StaffPromptRequest } from './guarded';
import {
  setPinRequired, isElevated, elevationToken, getActorSlot, followElevationRefresh, ELEVATION_MS, holdElevation,
} from './actor';
import { OperationError } from './errors';
import * as ops from './operations';
import { memoryStore } from '../testing/renderApp';

function promptAnswering(staffId: string, pin: string) {
  const asked: StaffPromptRequest[] = [];
  registerStaffPrompt(async (r) => {
    asked.push(r);
    return { staffId, pin };
  });
  return asked;
}

afterEach(() => vi.useRealTimers());

describe('runAsActor', () => {
  it('without PINs asks "Quién usa" once, remembers the member and sends no PIN', async () => {
    const store = memoryStore();
    const fake = installFakeClient({ ...store.handlers, createMarca: { id: 'm1' } });
    const asked = promptAnswering('s2', '9999');
    await runAsActor(() => ops.createMarca('Ray-Ban'));
    await runAsActor(() => ops.createMarca('Oakley'));
    expect(asked).toEqual([{ title: 'Quién usa', ownerOnly: false, askPin: false }]);
    expect(store.data.get('optica_current_staff:_')).toBe('s2');
    expect(fake.callsOf('createMarca').map((c) => c.ctx)).toEqual([{ actorId: 's2' }, { actorId: 's2' }]);
    expect(getActorSlot()).toBeNull();
    fake.assertNoUnexpected();
  });

  it('with PINs asks every time, titles by owner-only, and empties the slot after a failure', async () => {
    const fake = installFakeClient({
      ...memoryStore().handlers,
      deleteMarca: new FakeOperationError('ApiError', 'PIN incorrecto', 401),
    });
    setPinRequired(true);
    const asked = promptAnswering('local-dueno', '1234');
    const err = await runAsActor(() => ops.deleteMarca('m1'), { ownerOnly: true }).catch((e) => e);
    expect(err).toBeInstanceOf(OperationError);
    expect([err.kind, err.status, err.message]).toEqual(['ApiError', 401, 'PIN incorrecto']);
    await runAsActor(() => ops.deleteMarca('m1')).catch(() => {});
    expect(asked.map((r) => [r.title, r.ownerOnly, r.askPin])).toEqual([
      ['PIN de dueño', true, true],
      ['Confirmación', false, true],
    ]);
    expect(fake.callsOf('deleteMarca')[0].ctx).toEqual({ actorId: 'local-dueno', actorPin: '1234' });
    expect(getActorSlot()).toBeNull();
  });

  it('fails with "Picker de PIN no está listo" when no prompt is hosted', async () => {
    installFakeClient(memoryStore().handlers);
    setPinRequired(true);
    await expect(runAsActor(() => ops.bloquear())).rejects.toThrow('Picker de PIN no está listo');
  });
});

describe('elevation', () => {
  it('holds the token for five minutes and sends it with each call', async () => {
    vi.useFakeTimers();
    const fake = installFakeClient({ ...memoryStore().handlers, elevate: { token: 'tok-1', expiresAt: '' }, listAudit: [] });
    setPinRequired(true);
    promptAnswering('local-dueno', '1234');
    expect(isElevated()).toBe(false);
    await ensureElevated();
    expect(fake.callsOf('elevate')[0].args).toEqual(['local-dueno', '1234']);
    await ops.listAudit({});
    expect(fake.callsOf('listAudit')[0].ctx).toEqual({ elevationToken: 'tok-1' });
    vi.advanceTimersByTime(ELEVATION_MS - 1);
    expect(elevationToken()).toBe('tok-1');
    vi.advanceTimersByTime(1);
    expect(isElevated()).toBe(false);
  });

  it('restarts the timer when the core reports a refresh', async () => {
    vi.useFakeTimers();
    const off = followElevationRefresh();
    const fake = installFakeClient({ listAudit: [] });
    holdElevation('tok', 'local-dueno');
    setPinRequired(true);
    vi.advanceTimersByTime(ELEVATION_MS - 10);
    fake.on('listAudit', []);
    // The fake answers without the flag; answer once with it by hand.
    const { setTransport } = await import('./transport');
    setTransport(async () => ({ data: [], elevationRefreshed: true }));
    await ops.listAudit({});
    vi.advanceTimersByTime(ELEVATION_MS - 10);
    expect(elevationToken()).toBe('tok');
    vi.advanceTimersByTime(10);
    expect(elevationToken()).toBeNull();
    off();
  });

  it('is held without a token while PINs are not required', async () => {
    installFakeClient({});
    await ensureElevated();
    expect(isElevated()).toBe(true);
  });
});

describe('fake client', () => {
  it('records and refuses calls the test did not declare', async () => {
    const fake = installFakeClient({});
    await expect(ops.listMarcas()).rejects.toThrow('Llamada no esperada: listMarcas');
    expect(() => fake.assertNoUnexpected()).toThrow(/listMarcas/);
    expect(fake.takeUnexpected().map((c) => c.name)).toEqual(['listMarcas']);
  });

  it('fails the test after it when a call was not declared, without the test asking', async () => {
    installFakeClient({});
    await expect(ops.listMarcas()).rejects.toThrow('Llamada no esperada');
    expect(() => checkFakeAfterTest()).toThrow(/Llamadas no esperadas: listMarcas/);
    // Checked once: the next test starts clean.
    expect(() => checkFakeAfterTest()).not.toThrow();
  });
});
