// The owner creates the PIN while PINs are required and none is set yet.
import { FullWindowCard } from '../common/FullWindowCard';
import { Button } from '../common/Button';
import { NewPinFields, useNewPin } from '../common/NewPinFields';
import * as ops from '../ipc/operations';

export function OwnerPinScreen({ onDone }: { onDone: () => void }) {
  const form = useNewPin(async (pin) => {
    await ops.setOwnPin(pin, null);
    onDone();
  });

  return (
    <FullWindowCard
      title="Crea tu PIN de dueño"
      lead="El equipo usará este PIN (y los que crees para vendedores y optómetras) al guardar cambios."
    >
      <div className="fw-form">
        <NewPinFields id="owner-pin" form={form} />
        <Button loading={form.busy} className="fw-submit" onClick={form.save}>
          Guardar PIN
        </Button>
      </div>
    </FullWindowCard>
  );
}
