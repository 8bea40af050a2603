// The sales page and its two dialogs over a fake core: what the list shows and asks
// for, the new-sale checks and the one guarded run that saves, and who is offered
// payments, annulment and undo.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { renderApp, appHandlers, memoryStore, SUCURSALES } from '../../testing/renderApp';
import { FakeOperationError, type FakeHandler } from '../../ipc/fake';
import { cliente, cobro, frame, gafa, shopReady } from '../../testing/fixtures';

const lucia = cliente('c1', 'Lucía', 'Quispe Rojas', { dni: '45871236', telefono: '987654321' });
const jorge = cliente('c2', 'Jorge', 'Mamani');
const paid = gafa('g2', jorge, 320, { lunas: { precio: 100 }, cobros: [cobro('p1', 420)] });
const owing = gafa('g1', lucia, 320, { lunas: { tipo_foco: 'Monofocal', precio: 180 }, cobros: [cobro('p0', 150)] });

function counter(opts: { owner?: boolean; pin?: boolean; extra?: Record<string, FakeHandler> } = {}) {
  const store = memoryStore({ 'optica_current_staff:local-optica': opts.owner === false ? 's2' : 'local-dueno' });
  return renderApp({
    ...store.handlers,
    ...appHandlers({ pinRequired: opts.pin }),
    searchHistorial: (args: unknown[]) => {
      const o = args[1] as { cobro?: string };
      const all = [owing, paid].map((g) => ({ kind: 'gafa', cliente: g.cliente, gafa: g }));
      return o.cobro === 'pendiente' ? all.slice(0, 1) : all;
    },
    ...opts.extra,
  });
}

// Answers the confirmation titled `title` with its confirming button (or `button`).
async function answer(title: string, button = title) {
  fireEvent.click(within(await screen.findByRole('dialog', { name: title })).getByRole('button', { name: button }));
}

describe('sales list', () => {
  it('shows patient, frame, pending balance, total, and filters by "Por cobrar"', async () => {
    const { fake } = counter();
    await shopReady();
    const row = (await screen.findByText('Lucía Quispe Rojas')).closest('[role="button"]') as HTMLElement;
    expect(within(row).getByText('Ray-Ban 2140 Negro')).toBeTruthy();
    expect(within(row).getByText('Pendiente S/ 350.00')).toBeTruthy();
    expect(within(row).getByText('S/ 500.00')).toBeTruthy();
    const paidRow = screen.getByText('Jorge Mamani').closest('[role="button"]') as HTMLElement;
    expect(within(paidRow).queryByText(/Pendiente/)).toBeNull();

    fireEvent.click(within(screen.getByRole('tablist', { name: 'Cobro' })).getByRole('tab', { name: 'Por cobrar' }));
    await waitFor(() => expect(screen.queryByText('Jorge Mamani')).toBeNull());
    expect(fake.callsOf('searchHistorial').at(-1)?.args).toEqual(['', { cobro: 'pendiente' }]);
    fake.assertNoUnexpected();
  });
});

describe('gafa link', () => {
  it('opens the sale it names, once the shop knows its branch', async () => {
    const store = memoryStore();
    renderApp({ ...store.handlers, ...appHandlers(), searchHistorial: [], getGafa: owing }, '/ventas?gafa=g1');
    await shopReady();
    expect(await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' })).toBeTruthy();
  });

  it('is not read while the branch list is still coming (the main area is rebuilt when it comes)', async () => {
    const store = memoryStore();
    let release!: () => void;
    const branches = new Promise<void>((resolve) => (release = resolve));
    const { fake } = renderApp(
      { ...store.handlers, ...appHandlers(), searchHistorial: [], getGafa: owing, listSucursales: () => branches.then(() => SUCURSALES) },
      '/ventas?gafa=g1',
    );
    await waitFor(() => expect(fake.callsOf('getMe').length).toBeGreaterThan(0));
    await new Promise((r) => setTimeout(r, 50));
    expect(fake.callsOf('getGafa')).toHaveLength(0);
    release();
    await shopReady();
    expect(await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' })).toBeTruthy();
  });
});

describe('a long history', () => {
  it('reads only the next 40 sales on "Mostrar más ventas", shows the true total and stops when the history ends', async () => {
    const all = Array.from({ length: 70 }, (_, i) => gafa(`v${i}`, lucia, 100 + i));
    let returned = 0;
    const { fake } = counter({
      extra: {
        searchHistorial: (args: unknown[]) => {
          const { limit = 40, offset = 0 } = args[1] as { limit?: number; offset?: number };
          const rows = all.slice(offset, offset + limit).map((g) => ({ kind: 'gafa', cliente: lucia, gafa: g }));
          returned += rows.length;
          return rows;
        },
        countHistorial: all.length,
      },
    });
    await shopReady();
    await waitFor(() => expect(document.querySelectorAll('.sale-row')).toHaveLength(40));
    expect(fake.callsOf('searchHistorial')[0].args[1]).not.toHaveProperty('limit');
    expect(await screen.findByText('70 ventas')).toBeTruthy();
    const before = returned;
    fireEvent.click(screen.getByRole('button', { name: /Mostrar más ventas/ }));
    await waitFor(() => expect(document.querySelectorAll('.sale-row')).toHaveLength(70));
    expect(fake.callsOf('searchHistorial').at(-1)?.args[1]).toMatchObject({ limit: 40, offset: 40 });
    expect(returned - before).toBe(30);  // the next page's own sales, the first 40 not again
    expect(screen.queryByRole('button', { name: /Mostrar más ventas/ })).toBeNull();
  });
});

describe('new sale', () => {
  it('splits a typed name into the new-patient fields and checks the patient before other steps', async () => {
    counter({ extra: { searchClientes: [] } });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Nueva venta' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nueva venta' });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Montura' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('Elige un cliente existente');

    fireEvent.change(within(dialog).getByLabelText('Buscar cliente existente'), { target: { value: 'Ana García López' } });
    await within(dialog).findByText('Nadie coincide.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar cliente nuevo' }));
    expect((within(dialog).getByLabelText('Nombre') as HTMLInputElement).value).toBe('Ana');
    expect((within(dialog).getByLabelText('Primer apellido') as HTMLInputElement).value).toBe('García');
    expect((within(dialog).getByLabelText('Segundo apellido') as HTMLInputElement).value).toBe('López');

    fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: ' ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Continuar' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('Completa primer apellido y nombre');
    expect(within(dialog).getByRole('tab', { name: 'Cliente' }).getAttribute('aria-selected')).toBe('true');
  });

  it('closing a form with anything typed asks "¿Descartar la venta?"; an untouched one just closes', async () => {
    counter({ extra: { searchClientes: [] } });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Nueva venta' }));
    let dialog = await screen.findByRole('dialog', { name: 'Nueva venta' });
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Nueva venta' })).toBeNull());
    expect(screen.queryByRole('dialog', { name: 'Descartar la venta' })).toBeNull();

    fireEvent.click(await screen.findByRole('button', { name: 'Nueva venta' }));
    dialog = await screen.findByRole('dialog', { name: 'Nueva venta' });
    fireEvent.change(within(dialog).getByLabelText('Buscar cliente existente'), { target: { value: 'Ana' } });
    // Escape, × and "Cancelar" all ask; keeping on leaves what was typed.
    for (const close of [
      () => fireEvent.keyDown(window, { key: 'Escape' }),
      () => fireEvent.click(within(dialog).getByRole('button', { name: 'Cerrar' })),
      () => fireEvent.click(within(dialog).getByRole('button', { name: 'Cancelar' })),
    ]) {
      close();
      const ask = await screen.findByRole('dialog', { name: 'Descartar la venta' });
      expect(ask.textContent).toContain('¿Descartar la venta?');
      fireEvent.click(within(ask).getByRole('button', { name: 'Seguir con la venta' }));
      await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Descartar la venta' })).toBeNull());
      expect((within(dialog).getByLabelText('Buscar cliente existente') as HTMLInputElement).value).toBe('Ana');
    }
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancelar' }));
    await answer('Descartar la venta', 'Descartar');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Nueva venta' })).toBeNull());
  });

  it('saves a new patient and the sale in one guarded run, with the confirmed first payment', async () => {
    const created = cliente('c9', 'Ana', 'García López');
    const { fake } = counter({
      pin: true,
      extra: {
        searchClientes: [],
        searchItems: [frame('f1', 'Ray-Ban 2140 Negro', 320, 1), frame('f2', 'Vogue VO8821 Havana', 180, 0)],
        createCliente: created,
        createGafa: gafa('g9', created, 320),
      },
    });
    await shopReady();
    fireEvent.click(await screen.findByRole('button', { name: 'Nueva venta' }));
    const dialog = await screen.findByRole('dialog', { name: 'Nueva venta' });
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Cliente nuevo' }));
    fireEvent.change(within(dialog).getByLabelText('Primer apellido'), { target: { value: 'García' } });
    fireEvent.change(within(dialog).getByLabelText('Segundo apellido'), { target: { value: 'López' } });
    fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: 'Ana' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Continuar' }));

    // Recent frames keep only those with stock; a search also lists the empty one,
    // which the dialog refuses with the core's own message before calling anything.
    await within(dialog).findByText('Ray-Ban 2140 Negro');
    expect(within(dialog).queryByText('Vogue VO8821 Havana')).toBeNull();
    fireEvent.change(within(dialog).getByLabelText('Buscar montura en stock'), { target: { value: 'vo' } });
    fireEvent.click(await within(dialog).findByRole('button', { name: /Vogue VO8821 Havana/ }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar venta' }));
    expect(within(dialog).getByRole('alert').textContent).toBe('Solo hay 0 de Vogue VO8821 Havana');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Quitar' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: /Ray-Ban 2140 Negro/ }));
    expect(within(dialog).getByText('Total S/ 320.00')).toBeTruthy();

    fireEvent.change(within(dialog).getByLabelText('Cobro'), { target: { value: '400' } });
    expect(within(dialog).getByText('El cobro no puede superar S/ 320.00.')).toBeTruthy();
    expect((within(dialog).getByRole('button', { name: 'Registrar venta' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText('Cobro'), { target: { value: '100' } });
    fireEvent.click(within(dialog).getByLabelText('Pagó S/ 100.00 por Yape'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Registrar venta · Yape S/ 100.00' }));

    const prompt = await screen.findByRole('dialog', { name: 'Confirmación' });
    fireEvent.change(within(prompt).getByLabelText('PIN'), { target: { value: '1234' } });
    expect(await screen.findByText('Venta registrada · Ana García López')).toBeTruthy();
    const [cc] = fake.callsOf('createCliente');
    const [cg] = fake.callsOf('createGafa');
    expect(cc.args).toEqual(['Ana', 'García López', null, null, null, null]);
    expect(cg.args[0]).toMatchObject({ clienteId: 'c9', items: [{ itemId: 'f1', cantidad: 1 }], cobro: { monto: 100, medio: 'yape' } });
    // One PIN for both calls, and both are one action for the multi-shop service.
    const { idempotencyKey: patientKey, ...patientCtx } = cc.ctx;
    const { idempotencyKey: saleKey, ...saleCtx } = cg.ctx;
    expect(patientCtx).toEqual({ actorId: 'local-dueno', actorPin: '1234' });
    expect(saleCtx).toEqual(patientCtx);
    expect(patientKey?.split(':')[0]).toBe(saleKey?.split(':')[0]);
    expect(patientKey).not.toBe(saleKey);
    fake.assertNoUnexpected();
  });
});

describe('sale detail', () => {
  it('for a salesperson: payments yes, annulment and undo no', async () => {
    counter({ owner: false });
    await shopReady();
    fireEvent.click(await screen.findByText('Lucía Quispe Rojas'));
    const dialog = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Cobros' }));
    expect(within(dialog).getByRole('button', { name: 'Registrar cobro' })).toBeTruthy();
    expect(within(dialog).queryByRole('button', { name: 'Anular' })).toBeNull();
    expect(within(dialog).queryByRole('button', { name: 'Deshacer' })).toBeNull();
  });

  it('for the owner: the footer follows the edited lens price and "Guardar" on Lunas sends only the lens details', async () => {
    const { fake } = counter({
      extra: {
        updateGafa: (args: unknown[]) => ({ ...owing, lunas: (args[1] as { lunas: object }).lunas }),
        anularCobro: new FakeOperationError('ApiError', 'Solo el dueño puede anular cobros', 403),
      },
    });
    await shopReady();
    fireEvent.click(await screen.findByText('Lucía Quispe Rojas'));
    const dialog = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    expect(within(dialog).getByRole('button', { name: 'Deshacer' })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Graduación' }));
    // Nothing edited yet: nothing to save (saving would only move the record's time).
    const guardar = within(dialog).getByRole('button', { name: 'Guardar' }) as HTMLButtonElement;
    expect(guardar.disabled).toBe(true);
    fireEvent.change(within(within(dialog).getByRole('group', { name: 'OD' })).getByLabelText('Esfera'), { target: { value: '-2' } });
    expect(guardar.disabled).toBe(false);
    fireEvent.change(within(within(dialog).getByRole('group', { name: 'OD' })).getByLabelText('Esfera'), { target: { value: '0' } });
    expect(guardar.disabled).toBe(true);
    fireEvent.change(within(within(dialog).getByRole('group', { name: 'OD' })).getByLabelText('Esfera'), { target: { value: '-2' } });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Lunas' }));
    fireEvent.change(within(dialog).getByLabelText('Precio (S/)'), { target: { value: '200' } });
    const footer = dialog.querySelector('.sale-breakdown') as HTMLElement;
    expect(footer.textContent).toContain('TotalS/ 520.00');
    expect(footer.textContent).toContain('SaldoS/ 370.00');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    await waitFor(() => expect(fake.callsOf('updateGafa')).toHaveLength(1));
    expect(fake.callsOf('updateGafa')[0].args).toEqual(['g1', { lunas: { tipo_foco: 'Monofocal', precio: 200 } }]);

    fireEvent.click(within(dialog).getByRole('tab', { name: 'Cobros' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Anular' }));
    await answer('Anular el cobro');
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Solo el dueño puede anular cobros');
    fake.assertNoUnexpected();
  });

  it('"Anular" only on valid payments; a sale without payment tracking has no "Cobros" nor "Pagado"/"Saldo"', async () => {
    const annulled = cobro('p9', 40, { anulado_at: '2026-11-04T15:00:00.000Z' });
    const untracked = gafa('g3', jorge, 200, { controla_cobro: 0 });
    counter({
      extra: {
        searchHistorial: [
          { kind: 'gafa', cliente: lucia, gafa: { ...owing, cobros: [cobro('p0', 150), annulled] } },
          { kind: 'gafa', cliente: jorge, gafa: untracked },
        ],
      },
    });
    await shopReady();
    fireEvent.click(await screen.findByText('Lucía Quispe Rojas'));
    let dialog = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Cobros' }));
    expect(within(dialog).getAllByRole('button', { name: 'Anular' })).toHaveLength(1);
    expect(within(dialog).getByText('Efectivo · Anulado')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cerrar' }));
    fireEvent.click(await screen.findByText('Jorge Mamani'));
    dialog = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    expect(within(dialog).queryByRole('tab', { name: 'Cobros' })).toBeNull();
    expect(within(dialog).queryByText('Pagado')).toBeNull();
    expect(within(dialog).queryByText('Saldo')).toBeNull();
    expect(within(dialog).getByText('Total')).toBeTruthy();
  });

  // One action at a time: a payment still on its way and a void pressed meanwhile would
  // each answer with a sale, the later one overwriting the other on screen.
  it('while a payment is being registered, "Anular" sends nothing', async () => {
    let release: (g: unknown) => void = () => {};
    const { fake } = counter({
      extra: { createCobro: () => new Promise((resolve) => { release = resolve; }), anularCobro: owing },
    });
    await shopReady();
    fireEvent.click(await screen.findByText('Lucía Quispe Rojas'));
    const dialog = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Cobros' }));
    fireEvent.change(within(dialog).getByLabelText('Cobro'), { target: { value: '50' } });
    fireEvent.click(within(dialog).getByLabelText('Pagó S/ 50.00 por Yape'));
    fireEvent.click(within(dialog).getByRole('button', { name: /^Registrar cobro/ }));
    await waitFor(() => expect(fake.callsOf('createCobro')).toHaveLength(1));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Anular' }));
    release({ ...owing, cobros: [cobro('p0', 150), cobro('p1', 50)] });
    await waitFor(() => expect(within(dialog).getAllByRole('button', { name: 'Anular' })).toHaveLength(2));
    expect(fake.callsOf('anularCobro')).toHaveLength(0);
  });

  it('Escape on the owner-PIN prompt cancels it and leaves "Cancelado" in the open detail', async () => {
    const { fake } = counter({ pin: true });
    await shopReady();
    fireEvent.click(await screen.findByText('Lucía Quispe Rojas'));
    const dialog = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    fireEvent.click(within(dialog).getByRole('tab', { name: 'Cobros' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Anular' }));
    await answer('Anular el cobro');
    await screen.findByRole('dialog', { name: 'PIN de dueño' });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Cancelado');
    expect(screen.queryByRole('dialog', { name: 'PIN de dueño' })).toBeNull();
    expect(fake.callsOf('anularCobro')).toHaveLength(0);
  });

  it('undo closes the dialog with the notice; a refused undo keeps it open with the message', async () => {
    let refuse = true;
    counter({
      extra: {
        undoGafa: () => (refuse ? new FakeOperationError('ApiError', 'Deshacer está desactivado', 403) : null),
      },
    });
    await shopReady();
    fireEvent.click(await screen.findByText('Lucía Quispe Rojas'));
    const dialog = await screen.findByRole('dialog', { name: 'Ray-Ban 2140 Negro' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Deshacer' }));
    expect((await screen.findByRole('dialog', { name: 'Deshacer la venta' })).textContent).toContain('¿Deshacer la venta de Lucía Quispe Rojas?');
    await answer('Deshacer la venta');
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Deshacer está desactivado');
    refuse = false;
    fireEvent.click(within(dialog).getByRole('button', { name: 'Deshacer' }));
    await answer('Deshacer la venta');
    expect(await screen.findByText('Venta deshecha · stock restaurado')).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});


