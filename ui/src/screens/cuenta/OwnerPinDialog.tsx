// "Crear PIN de dueño": turning the PIN confirmation on while the owner has no PIN.
// The PIN is stored first, then PINs become required; no elevation is opened.
import { useRef } from 'react';
import * as ops from '../../ipc/operations';
import { useSucursal } from '../../shell/SucursalProvider';
import { useChange } from '../../shell/changes';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { NewPinFields, useNewPin } from '../../common/NewPinFields';

// The staff list is read again as soon as the PIN is stored, even when turning PINs on
// fails afterwards, so the page knows the owner has a PIN from then on.
export function OwnerPinDialog({ onClose, onDone }: { onClose: () => void; onDone: () => void }) {
  const shop = useSucursal();
  const storePin = useChange(ops.setOwnPin, 'staff', { guard: 'none' });
  // The PIN this dialog stored. When turning PINs on failed after it, pressing again
  // only retries that step: the owner now has a PIN, and storing one "without a
  // current PIN" would be refused. A different PIN typed meanwhile replaces it, with
  // the stored one as the current PIN.
  const stored = useRef<string | null>(null);
  const form = useNewPin(async (pin) => {
    if (stored.current !== pin) {
      await storePin(pin, stored.current);
      stored.current = pin;
    }
    await shop.setRequirePin(true);
    onDone();
  });

  return (
    <Dialog title="Crear PIN de dueño" onClose={() => !form.isRunning() && onClose()}>
      <p className="muted dialog-lead">Con la confirmación activada, cada venta o cambio pedirá el PIN de quien registra.</p>
      <NewPinFields id="owner-pin-new" form={form} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !form.isRunning() && onClose()}>Cancelar</Button>
        <Button loading={form.busy} onClick={form.save}>Guardar y activar</Button>
      </div>
    </Dialog>
  );
}
