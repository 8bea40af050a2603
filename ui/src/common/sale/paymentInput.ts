// The payment being typed in a sale dialog and what follows from it.
import { roundMoney } from '../../domain/money';
import type { MedioCobro } from '../../domain/records';

export interface PaymentInput {
  text: string;
  medio: MedioCobro;
  confirmed: boolean;
}

export function emptyPaymentInput(): PaymentInput {
  return { text: '', medio: 'yape', confirmed: false };
}

export function paymentAmount(input: PaymentInput): number | null {
  const t = input.text.trim();
  if (t === '') return null;
  const n = Number(t);
  return Number.isFinite(n) && n > 0 ? roundMoney(n) : null;
}

export function isUnconfirmed(input: PaymentInput): boolean {
  return paymentAmount(input) !== null && !input.confirmed;
}

export function paymentToSend(input: PaymentInput): { monto: number; medio: MedioCobro } | null {
  const monto = paymentAmount(input);
  return monto !== null && input.confirmed ? { monto, medio: input.medio } : null;
}

// Changing the amount or the medium takes the confirmation back.
export function withText(input: PaymentInput, text: string): PaymentInput {
  return { ...input, text, confirmed: false };
}

export function withMedio(input: PaymentInput, medio: MedioCobro): PaymentInput {
  return { ...input, medio, confirmed: false };
}

export function flooredBalance(balance: number): number {
  return roundMoney(Math.max(0, balance));
}

export function exceedsBalance(input: PaymentInput, balance: number): boolean {
  const amount = paymentAmount(input);
  return amount !== null && amount > flooredBalance(balance);
}
