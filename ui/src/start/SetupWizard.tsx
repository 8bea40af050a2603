// First start: name the óptica and its first branch, with or without example data.
// Not a submitting form: only "Empezar" starts.
import { useRef, useState } from 'react';
import { FullWindowCard } from '../common/FullWindowCard';
import { Button } from '../common/Button';
import { ErrorLine } from '../common/ErrorLine';
import * as ops from '../ipc/operations';
import { errorText } from '../ipc/errors';

export function SetupWizard({ onDone }: { onDone: () => void }) {
  const [optica, setOptica] = useState('');
  const [sucursal, setSucursal] = useState('');
  const [withDemo, setWithDemo] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const start = async () => {
    if (running.current) return;
    if (optica.trim() === '' || sucursal.trim() === '') {
      setError('Completa el nombre de la óptica y de la sucursal.');
      return;
    }
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await ops.completeSetup({ opticaNombre: optica.trim(), sucursalNombre: sucursal.trim(), withDemo });
      onDone();
    } catch (e) {
      setError(errorText(e));
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <FullWindowCard title="Configura tu óptica" lead="Crea tu óptica y la primera sucursal. Después puedes agregar más sucursales.">
      <div className="fw-form">
        <div className="field">
          <label htmlFor="setup-optica">Nombre de la óptica</label>
          <input id="setup-optica" autoFocus placeholder="Ej. Óptica Visión Total" value={optica} onChange={(e) => setOptica(e.target.value)} />
        </div>
        <div className="field">
          <label htmlFor="setup-sucursal">Primera sucursal</label>
          <input id="setup-sucursal" placeholder="Ej. Miraflores, Centro, Local 1" value={sucursal} onChange={(e) => setSucursal(e.target.value)} />
        </div>
        <label className="check-row">
          <input type="checkbox" checked={withDemo} onChange={(e) => setWithDemo(e.target.checked)} />
          Incluir datos de ejemplo (monturas, lentes, contactos)
        </label>
        <ErrorLine message={error} />
        <Button loading={busy} className="fw-submit" onClick={start}>
          Empezar
        </Button>
      </div>
    </FullWindowCard>
  );
}
