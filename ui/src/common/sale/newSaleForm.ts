// The new-sale dialog's form as one value, and the reducer that is the only way it
// changes. What the dialog shows (the step, the patient, the frame, the lenses, the
// prescription, the first payment, the error line) follows from this value alone,
// so each rule of moving between steps is written once, here.
import type { Cliente, Item, Lunas, Rx } from '../../domain/records';
import { fullName } from '../../domain/names';
import { defaultRx } from '../../domain/rx';
import { isMontura } from '../../domain/vocabulary';
import { EMPTY_FORM, type PatientForm } from './patientForm';
import { emptyPaymentInput, type PaymentInput } from './paymentInput';
import { namesFromSearch, patientCheck, typedFullName, type PatientMode, type SaleStep, type StepError } from './newSaleRules';

export interface NewSaleForm {
  step: SaleStep;
  mode: PatientMode;
  // The existing patient chosen, and the text of the patient search.
  chosen: Cliente | null;
  clienteQ: string;
  // The new patient, as typed.
  patient: PatientForm;
  frameQ: string;
  frame: Item | null;
  lunas: Lunas;
  rx: Rx;
  payment: PaymentInput;
  error: string | null;
}

export type NewSaleAction =
  | { type: 'goTo'; step: SaleStep }
  | { type: 'switchMode'; mode: PatientMode }
  | { type: 'chooseCliente'; cliente: Cliente }
  | { type: 'forgetCliente' }
  | { type: 'clienteQuery'; q: string }
  | { type: 'patient'; value: PatientForm }
  | { type: 'frameQuery'; q: string }
  | { type: 'chooseFrame'; item: Item }
  | { type: 'forgetFrame' }
  | { type: 'lunas'; value: Lunas }
  | { type: 'rx'; value: Rx }
  | { type: 'payment'; value: PaymentInput }
  | { type: 'fail'; error: StepError }
  | { type: 'error'; message: string | null };

// Opened from a patient's record the sale starts on "Montura" with him chosen.
export function initialNewSaleForm(cliente?: Cliente | null): NewSaleForm {
  return {
    step: cliente ? 'montura' : 'cliente',
    mode: 'existente',
    chosen: cliente ?? null,
    clienteQ: cliente ? fullName(cliente) : '',
    patient: EMPTY_FORM,
    frameQ: '',
    frame: null,
    lunas: {},
    rx: defaultRx(),
    payment: emptyPaymentInput(),
    error: null,
  };
}

export function newSaleReducer(form: NewSaleForm, action: NewSaleAction): NewSaleForm {
  switch (action.type) {
    case 'goTo': {
      // Back to "Cliente" always; any other step once the patient is complete.
      if (action.step === 'cliente') return { ...form, step: 'cliente', error: null };
      const bad = patientCheck(form.mode, form.chosen, form.patient.names);
      if (bad) return { ...form, step: bad.step, error: bad.message };
      return { ...form, step: action.step, error: null };
    }
    case 'switchMode': {
      if (action.mode === form.mode) return form;
      if (action.mode === 'nuevo') {
        // A typed search becomes the new patient's names; a chosen patient is dropped.
        const names = !form.chosen && form.clienteQ.trim() !== '' ? namesFromSearch(form.clienteQ, form.patient.names) : form.patient.names;
        return { ...form, mode: 'nuevo', chosen: null, patient: { ...form.patient, names }, error: null };
      }
      // Back to the search: the typed names become its text.
      const typed = !form.chosen ? typedFullName(form.patient.names) : '';
      return { ...form, mode: 'existente', clienteQ: typed || form.clienteQ, error: null };
    }
    case 'chooseCliente':
      return { ...form, chosen: action.cliente, clienteQ: fullName(action.cliente), error: null };
    case 'forgetCliente':
      return { ...form, chosen: null, clienteQ: form.chosen ? fullName(form.chosen) : form.clienteQ };
    case 'clienteQuery':
      return { ...form, clienteQ: action.q, error: null };
    case 'patient':
      return { ...form, patient: action.value };
    case 'frameQuery':
      return { ...form, frameQ: action.q, error: null };
    case 'chooseFrame':
      if (!isMontura(action.item.plantilla)) return form;
      return { ...form, frame: action.item, frameQ: '', error: null };
    case 'forgetFrame':
      return { ...form, frame: null };
    case 'lunas':
      return { ...form, lunas: action.value };
    case 'rx':
      return { ...form, rx: action.value };
    case 'payment':
      return { ...form, payment: action.value };
    case 'fail':
      return { ...form, step: action.error.step, error: action.error.message };
    case 'error':
      return { ...form, error: action.message };
  }
}

// Whether the person has put anything into the form: a patient chosen or typed, a search
// text, a frame, lenses, a prescription or a payment. Moving between steps is not typing.
// Closing a touched form asks first, so a stray Escape never throws a sale away.
export function isNewSaleTouched(form: NewSaleForm, cliente?: Cliente | null): boolean {
  const typed = (f: NewSaleForm) => JSON.stringify([f.chosen?.id ?? null, f.clienteQ.trim(), f.patient, f.frameQ.trim(), f.frame?.id ?? null, f.lunas, f.rx, f.payment]);
  return typed(form) !== typed(initialNewSaleForm(cliente));
}
