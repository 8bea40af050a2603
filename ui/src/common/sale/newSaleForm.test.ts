// The new-sale form's moves between steps and between the two kinds of patient.
import { describe, expect, it } from 'vitest';
import { cliente, frame } from '../../testing/fixtures';
import { initialNewSaleForm, newSaleReducer, type NewSaleAction, type NewSaleForm } from './newSaleForm';
import { COMPLETA_NOMBRE, ELIGE_CLIENTE } from './newSaleRules';

const run = (form: NewSaleForm, ...actions: NewSaleAction[]) => actions.reduce(newSaleReducer, form);
const ana = cliente('c1', 'Ana', 'García López');

describe('new-sale form', () => {
  it('starts on "Cliente" without a patient, on "Montura" with one', () => {
    expect(initialNewSaleForm()).toMatchObject({ step: 'cliente', chosen: null, clienteQ: '' });
    expect(initialNewSaleForm(ana)).toMatchObject({ step: 'montura', chosen: ana, clienteQ: 'Ana García López' });
  });

  it.each([
    ['no patient chosen', [] as NewSaleAction[], 'cliente', ELIGE_CLIENTE],
    ['a new patient without a surname', [{ type: 'switchMode', mode: 'nuevo' }] as NewSaleAction[], 'cliente', COMPLETA_NOMBRE],
    ['a chosen patient', [{ type: 'chooseCliente', cliente: ana }] as NewSaleAction[], 'lunas', null],
  ])('leaves "Cliente" only with a complete patient: %s', (_, before, step, error) => {
    const form = run(initialNewSaleForm(), ...before, { type: 'goTo', step: 'lunas' });
    expect([form.step, form.error]).toEqual([step, error]);
  });

  it('carries the search text into the new patient\'s empty fields and the typed names back', () => {
    let form = run(initialNewSaleForm(), { type: 'clienteQuery', q: 'Ana García López' }, { type: 'switchMode', mode: 'nuevo' });
    expect(form.patient.names).toEqual({ nombre: 'Ana', primerApellido: 'García', segundoApellido: 'López' });
    form = run(form, { type: 'patient', value: { ...form.patient, names: { ...form.patient.names, nombre: 'Rosa' } } });
    form = run(form, { type: 'switchMode', mode: 'existente' });
    expect(form.clienteQ).toBe('Rosa García López');
  });

  it('drops a chosen patient for a new one, and refuses anything but a frame', () => {
    let form = run(initialNewSaleForm(ana), { type: 'switchMode', mode: 'nuevo' });
    expect([form.chosen, form.patient.names.nombre]).toEqual([null, '']);
    form = run(form, { type: 'chooseFrame', item: frame('l1', 'Luna', 90, 3, { plantilla: 'luna' }) });
    expect(form.frame).toBeNull();
    form = run(form, { type: 'frameQuery', q: 'rb' }, { type: 'chooseFrame', item: frame('f1', 'Ray-Ban', 320, 1) });
    expect([form.frame?.id, form.frameQ]).toEqual(['f1', '']);
  });
});
