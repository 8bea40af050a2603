// Choosing a new PIN: "PIN de 4 dígitos" and "Repite el PIN", checked on the page before
// anything is stored, and the error line under them. `useNewPin` holds the two entries
// and the guarded save; `NewPinFields` draws them wherever the owner sets his PIN.
import { useState } from 'react';
import { ErrorLine } from './ErrorLine';
import { PinInput } from './PinInput';
import { useBusyAction } from './useBusyAction';

export const PIN_CUATRO_DIGITOS = 'El PIN debe tener 4 dígitos';
export const PIN_NO_COINCIDEN = 'Los PIN no coinciden';

// `store` runs with the checked PIN; its failure lands on the error line.
export function useNewPin(store: (pin: string) => Promise<void>) {
  const [pin, setPin] = useState('');
  const [repeat, setRepeat] = useState('');
  const { busy, error, setError, run, isRunning } = useBusyAction();

  const save = async () => {
    if (isRunning()) return;
    if (!/^\d{4}$/.test(pin)) return setError(PIN_CUATRO_DIGITOS);
    if (repeat !== pin) return setError(PIN_NO_COINCIDEN);
    await run(() => store(pin));
  };
  // Typing again clears the complaint about the previous entry.
  const edit = (set: (v: string) => void) => (v: string) => {
    set(v);
    setError(null);
  };

  return { pin, repeat, setPin: edit(setPin), setRepeat: edit(setRepeat), busy, error, save, isRunning };
}

export type NewPin = ReturnType<typeof useNewPin>;

export function NewPinFields({ id, form }: { id: string; form: NewPin }) {
  return (
    <>
      <div className="field">
        <label htmlFor={id} className="field-label">PIN de 4 dígitos</label>
        <PinInput id={id} value={form.pin} invalid={!!form.error} focusOnShow onSubmit={form.save} onChange={form.setPin} />
      </div>
      <div className="field">
        <label htmlFor={`${id}-repeat`} className="field-label">Repite el PIN</label>
        <PinInput id={`${id}-repeat`} value={form.repeat} invalid={!!form.error} onSubmit={form.save} onChange={form.setRepeat} />
      </div>
      <ErrorLine message={form.error} />
    </>
  );
}
