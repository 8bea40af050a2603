// "Crear PIN de dueño": turning the PIN confirmation on while the owner has no PIN.
// The PIN is stored first, then PINs become required; no elevation is opened.
import { useState } from 'react';
import * as ops from '../../ipc/operations';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { ErrorLine } from '../../common/ErrorLine';
import { PinInput } from '../../common/PinInput';
import { useBusyAction } from '../../common/useBusyAction';

// `onPinStored` runs as soon as the PIN is stored, even when turning PINs on fails
// afterwards, so the page knows the owner has a PIN from then on.
export function OwnerPinDialog({ onClose, onPinStored, onDone }: { onClose: () => void; onPinStored: () => void; onDone: () => void }) {
  const shop = useSucursal();
  const [pin, setPin] = useState('');
  const [repeat, setRepeat] = useState('');
  const { busy, error, setError, run, isRunning } = useBusyAction();

  const save = async () => {
    if (isRunning()) return;
    if (!/^\d{4}$/.test(pin)) return setError('El PIN debe tener 4 dígitos');
    if (repeat !== pin) return setError('Los PIN no coinciden');
    await run(async () => {
      await ops.setOwnPin(pin, null);
      onPinStored();
      await shop.setRequirePin(true);
      onDone();
    });
  };

  return (
    <Dialog title="Crear PIN de dueño" onClose={() => !isRunning() && onClose()}>
      <p className="muted dialog-lead">Con la confirmación activada, cada venta o cambio pedirá el PIN de quien registra.</p>
      <div className="field">
        <label htmlFor="owner-pin-new" className="field-label">PIN de 4 dígitos</label>
        <PinInput id="owner-pin-new" value={pin} invalid={!!error} focusOnShow onSubmit={save} onChange={(v) => { setPin(v); setError(null); }} />
      </div>
      <div className="field">
        <label htmlFor="owner-pin-repeat-new" className="field-label">Repite el PIN</label>
        <PinInput id="owner-pin-repeat-new" value={repeat} invalid={!!error} onSubmit={save} onChange={(v) => { setRepeat(v); setError(null); }} />
      </div>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={onClose}>Cancelar</Button>
        <Button loading={busy} onClick={save}>Guardar y activar</Button>
      </div>
    </Dialog>
  );
}
