// The owner creates the PIN while PINs are required and none is set yet.
import { useRef, useState } from 'react';
import { FullWindowCard } from '../common/FullWindowCard';
import { Button } from '../common/Button';
import { ErrorLine } from '../common/ErrorLine';
import { PinInput } from '../common/PinInput';
import * as ops from '../ipc/operations';
import { errorMessage } from '../ipc/errors';

export function OwnerPinScreen({ onDone }: { onDone: () => void }) {
  const [pin, setPin] = useState('');
  const [repeat, setRepeat] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const save = async () => {
    if (running.current) return;
    if (!/^\d{4}$/.test(pin)) {
      setError('El PIN debe tener 4 dígitos');
      return;
    }
    if (repeat !== pin) {
      setError('Los PIN no coinciden');
      return;
    }
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await ops.setOwnPin(pin, null);
      onDone();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <FullWindowCard
      title="Crea tu PIN de dueño"
      lead="El equipo usará este PIN (y los que crees para vendedores y optómetras) al guardar cambios."
    >
      <div className="fw-form">
        <div className="field">
          <label htmlFor="owner-pin" className="field-label">PIN de 4 dígitos</label>
          <PinInput id="owner-pin" value={pin} invalid={!!error} focusOnShow onSubmit={save} onChange={(v) => { setPin(v); setError(null); }} />
        </div>
        <div className="field">
          <label htmlFor="owner-pin-repeat" className="field-label">Repite el PIN</label>
          <PinInput id="owner-pin-repeat" value={repeat} invalid={!!error} onSubmit={save} onChange={(v) => { setRepeat(v); setError(null); }} />
        </div>
        <ErrorLine message={error} />
        <Button loading={busy} className="fw-submit" onClick={save}>
          Guardar PIN
        </Button>
      </div>
    </FullWindowCard>
  );
}
