// Full-window screens through the real start-up switch, over a fake core.
import { describe, expect, it } from 'vitest';
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore } from '../testing/renderApp';

describe('setup wizard', () => {
  it('refuses blank names, sends trimmed ones once, then asks the boot decision again', async () => {
    let decisions = 0;
    let resolveSetup: (v: unknown) => void = () => {};
    const { fake } = renderApp({
      ...memoryStore().handlers,
      ...appHandlers(),
      'boot.decide': () => (++decisions === 1 ? { kind: 'setup' } : { kind: 'app' }),
      completeSetup: () => new Promise((r) => (resolveSetup = r)),
    });
    const dueno = await screen.findByLabelText('Tu nombre');
    const optica = screen.getByLabelText('Nombre de la óptica');
    expect(optica).toHaveProperty('placeholder', 'Ej. Óptica Visión Total');
    expect(document.activeElement).toBe(dueno);
    expect(screen.getByRole('checkbox', { name: 'Incluir datos de ejemplo (monturas, lentes, contactos)' })).toHaveProperty('checked', true);

    fireEvent.change(optica, { target: { value: '   ' } });
    fireEvent.change(screen.getByLabelText('Primera sucursal'), { target: { value: 'Centro' } });
    fireEvent.click(screen.getByRole('button', { name: 'Empezar' }));
    expect(screen.getByRole('alert').textContent).toBe('Completa el nombre de la óptica y de la sucursal.');
    expect(fake.callsOf('completeSetup')).toHaveLength(0);

    fireEvent.change(optica, { target: { value: '  Óptica Sol ' } });
    fireEvent.click(screen.getByRole('checkbox'));
    const start = screen.getByRole('button', { name: 'Empezar' });
    fireEvent.click(start);
    expect(screen.getByRole('alert').textContent).toBe('Escribe tu nombre.');
    expect(fake.callsOf('completeSetup')).toHaveLength(0);
    fireEvent.change(screen.getByLabelText('Tu nombre'), { target: { value: ' Rosa Quispe ' } });
    fireEvent.click(start);
    fireEvent.click(start);
    expect(fake.callsOf('completeSetup').map((c) => c.args)).toEqual([
      [{ opticaNombre: 'Óptica Sol', sucursalNombre: 'Centro', withDemo: false, duenoNombre: 'Rosa Quispe' }],
    ]);
    await act(async () => resolveSetup({ id: 'suc-1' }));
    expect(await screen.findByRole('heading', { name: 'Ventas' })).toBeTruthy();
    fake.assertNoUnexpected();
  });

  it('shows a failure as type and message and keeps the fields', async () => {
    const { FakeOperationError } = await import('../ipc/fake');
    renderApp({
      ...memoryStore().handlers,
      'boot.decide': { kind: 'setup' },
      completeSetup: new FakeOperationError('ServiceError', 'No se pudo guardar'),
    });
    fireEvent.change(await screen.findByLabelText('Tu nombre'), { target: { value: 'Rosa' } });
    fireEvent.change(screen.getByLabelText('Nombre de la óptica'), { target: { value: 'A' } });
    fireEvent.change(screen.getByLabelText('Primera sucursal'), { target: { value: 'B' } });
    fireEvent.click(screen.getByRole('button', { name: 'Empezar' }));
    expect((await screen.findByRole('alert')).textContent).toBe('ServiceError: No se pudo guardar');
    expect(screen.getByLabelText('Nombre de la óptica')).toHaveProperty('value', 'A');
  });
});

describe('setup wizard on the multi-shop service', () => {
  it('does not ask the person\'s name: the signed-in account is the owner', async () => {
    const { fake } = renderApp({
      ...memoryStore().handlers,
      'boot.decide': { kind: 'setup', remote: true },
      completeSetup: new Promise(() => {}),
    });
    const optica = await screen.findByLabelText('Nombre de la óptica');
    expect(screen.queryByLabelText('Tu nombre')).toBeNull();
    expect(document.activeElement).toBe(optica);
    fireEvent.change(optica, { target: { value: 'Sol' } });
    fireEvent.change(screen.getByLabelText('Primera sucursal'), { target: { value: 'Centro' } });
    fireEvent.click(screen.getByRole('button', { name: 'Empezar' }));
    await waitFor(() => expect(fake.callsOf('completeSetup').map((c) => c.args)).toEqual([[{ opticaNombre: 'Sol', sucursalNombre: 'Centro', withDemo: true }]]));
  });
});

describe('owner PIN screen', () => {
  it.each([
    ['1234', '4321', 'Los PIN no coinciden'],
    ['123', '123', 'El PIN debe tener 4 dígitos'],
  ])('%s and %s give "%s"', async (a, b, message) => {
    const { fake } = renderApp({ ...memoryStore().handlers, 'boot.decide': { kind: 'pin' } });
    await screen.findByRole('heading', { name: 'Crea tu PIN de dueño' });
    // Each box is named by its own label, and shows dots, never the digits.
    const first = screen.getByRole('textbox', { name: 'PIN de 4 dígitos' });
    const second = screen.getByRole('textbox', { name: 'Repite el PIN' });
    fireEvent.change(first, { target: { value: a } });
    expect(first.closest('.pin-input')?.textContent).toBe('•'.repeat(a.length));
    fireEvent.change(second, { target: { value: b } });
    fireEvent.click(screen.getByRole('button', { name: 'Guardar PIN' }));
    expect(screen.getByRole('alert').textContent).toBe(message);
    fireEvent.change(second, { target: { value: '' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(fake.callsOf('setOwnPin')).toHaveLength(0);
  });
});

describe('login', () => {
  it('asks for both fields before calling anything', async () => {
    const { fake } = renderApp({ ...memoryStore().handlers, 'boot.decide': { kind: 'login' } });
    fireEvent.change(await screen.findByLabelText('Correo'), { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Entrar' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Ingresa correo y contraseña.'));
    expect(fake.calls.map((c) => c.name).filter((n) => !n.startsWith('store.') && n !== 'boot.decide')).toEqual([]);
  });
});

describe('start-up failure', () => {
  it('shows the boot error under "No se pudo iniciar"', async () => {
    const { FakeOperationError } = await import('../ipc/fake');
    renderApp({ 'boot.decide': new FakeOperationError('ServiceError', 'Servicio no disponible') });
    expect(await screen.findByRole('heading', { name: 'No se pudo iniciar' })).toBeTruthy();
    expect(screen.getByText('Servicio no disponible')).toBeTruthy();
  });
});
