// "Cobro" amount, "Medio", the over-balance alert and the confirmation tick.
import { useId } from 'react';
import { Plus } from 'lucide-react';
import { formatMoney } from '../../domain/money';
import { MEDIOS, medioLabel } from '../../domain/vocabulary';
import type { MedioCobro } from '../../domain/records';
import { exceedsBalance, flooredBalance, paymentAmount, withMedio, withText, type PaymentInput } from './paymentInput';

export function PaymentEntry({ value, onChange, balance, disabled }: { value: PaymentInput; onChange: (v: PaymentInput) => void; balance: number; disabled?: boolean }) {
  const id = useId();
  const floor = flooredBalance(balance);
  const amount = paymentAmount(value);
  const over = exceedsBalance(value, balance);
  return (
    <div className="payment-entry">
      <div className="field-row">
        <div className="field">
          <label htmlFor={`${id}-monto`}>Cobro</label>
          <div className="input-with-button">
            <input
              id={`${id}-monto`}
              type="number"
              inputMode="decimal"
              min={0}
              step={0.01}
              placeholder="0.00"
              value={value.text}
              disabled={disabled}
              onChange={(e) => onChange(withText(value, e.target.value))}
            />
            <button
              type="button"
              className="inline-icon-btn"
              aria-label="Cobrar el saldo"
              title="Cobrar el saldo"
              disabled={disabled || floor === 0}
              onClick={() => onChange(withText(value, floor.toFixed(2)))}
            >
              <Plus size={14} aria-hidden="true" />
            </button>
          </div>
        </div>
        <div className="field">
          <label htmlFor={`${id}-medio`}>Medio</label>
          <select id={`${id}-medio`} value={value.medio} disabled={disabled} onChange={(e) => onChange(withMedio(value, e.target.value as MedioCobro))}>
            {MEDIOS.map((m) => (
              <option key={m.value} value={m.value}>{m.label}</option>
            ))}
          </select>
        </div>
      </div>
      {over && (
        <p className="payment-over" role="alert">
          {`El cobro no puede superar ${formatMoney(balance)}.`}
        </p>
      )}
      {!disabled && amount !== null && !over && (
        <label className={value.confirmed ? 'payment-confirm is-checked' : 'payment-confirm'}>
          <input type="checkbox" checked={value.confirmed} onChange={(e) => onChange({ ...value, confirmed: e.target.checked })} />
          {`Pagó ${formatMoney(amount)} por ${medioLabel(value.medio)}`}
        </label>
      )}
    </div>
  );
}
