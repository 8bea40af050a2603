import { describe, expect, it } from 'vitest';
import { emptyPaymentInput, exceedsBalance, isUnconfirmed, paymentAmount, paymentToSend, withMedio, withText } from './paymentInput';
import { withLunasField, withLunasPrice } from './LunasFields';
import { namesFromCliente, apellidoOf } from './PatientNameFields';
import { phoneOnBlur } from '../PhoneInput';

describe('payment input', () => {
  it.each([
    ['', null],
    ['0', null],
    ['-5', null],
    ['abc', null],
    [' 10.005 ', 10.01],
    ['25', 25],
  ])('amount of %j is %s', (text, want) => expect(paymentAmount(withText(emptyPaymentInput(), text))).toBe(want));

  it('sends only a confirmed amount, and edits take the confirmation back', () => {
    const typed = withText(emptyPaymentInput(), '50');
    expect(typed.medio).toBe('yape');
    expect(isUnconfirmed(typed)).toBe(true);
    const confirmed = { ...typed, confirmed: true };
    expect(paymentToSend(confirmed)).toEqual({ monto: 50, medio: 'yape' });
    expect(withMedio(confirmed, 'plin').confirmed).toBe(false);
    expect(withText(confirmed, '51').confirmed).toBe(false);
    expect(paymentToSend({ ...withText(emptyPaymentInput(), '0'), confirmed: true })).toBeNull();
  });

  it('compares against the balance floored at zero', () => {
    const p = withText(emptyPaymentInput(), '100.01');
    expect(exceedsBalance(p, 100)).toBe(true);
    expect(exceedsBalance(withText(p, '100'), 100)).toBe(false);
    expect(exceedsBalance(withText(p, '1'), -20)).toBe(true);
  });
});

describe('lens and name fields', () => {
  it('removes a field chosen as "—" and an emptied price', () => {
    expect(withLunasField({ tipo_foco: 'Monofocal', precio: 10 }, 'tipo_foco', '')).toEqual({ precio: 10 });
    expect(withLunasPrice({ material: 'Resinas', precio: 10 }, '  ')).toEqual({ material: 'Resinas' });
    expect(withLunasPrice({ precio: 10 }, 'x')).toEqual({ precio: 10 });
    expect(withLunasPrice({}, '-')).toEqual({ precio: 0 });
  });
  it('splits a three-word surname into first and the rest, and joins them back', () => {
    const n = namesFromCliente({ nombre: 'Ana', apellido: 'García de León' });
    expect(n).toEqual({ primerApellido: 'García', segundoApellido: 'de León', nombre: 'Ana' });
    expect(apellidoOf({ ...n, segundoApellido: '  ' })).toBe('García');
  });
});

describe('phone input on blur', () => {
  it.each([
    ['(01) 234-5678', '(01) 234 5678'],
    ['12 34 5', '12 34 5'],
    ['   ', ''],
    ['+51 987654321', '+51 987 654 321'],
  ])('%j becomes %j', (typed, want) => expect(phoneOnBlur(typed)).toBe(want));
});
