// First start: name the óptica and its first branch, with or without example data,
// and (on this computer's own shop) the person setting it up, who is its owner: the
// shop's staff list, "Quién usa" and every sale then carry a person's name. On the
// multi-shop service the signed-in account is the owner and has its name already.
// Not a submitting form: only "Empezar" starts.
import { useRef, useState } from 'react';
import { FullWindowCard } from '../common/FullWindowCard';
import { Button } from '../common/Button';
import { ErrorLine } from '../common/ErrorLine';
import * as ops from '../ipc/operations';
import { errorText } from '../ipc/errors';

export const ESCRIBE_TU_NOMBRE = 'Escribe tu nombre.';

export function SetupWizard({ remote = false, onDone }: { remote?: boolean; onDone: () => void }) {
  const [dueno, setDueno] = useState('');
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
    if (!remote && dueno.trim() === '') {
      setError(ESCRIBE_TU_NOMBRE);
      return;
    }
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await ops.completeSetup({
        opticaNombre: optica.trim(), sucursalNombre: sucursal.trim(), withDemo, ...(remote ? {} : { duenoNombre: dueno.trim() }),
      });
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
        {!remote && (
          <div className="field">
            <label htmlFor="setup-dueno">Tu nombre</label>
            <input id="setup-dueno" autoFocus autoComplete="name" placeholder="Ej. Rosa Quispe" value={dueno} onChange={(e) => setDueno(e.target.value)} />
          </div>
        )}
        <div className="field">
          <label htmlFor="setup-optica">Nombre de la óptica</label>
          <input id="setup-optica" autoFocus={remote} placeholder="Ej. Óptica Visión Total" value={optica} onChange={(e) => setOptica(e.target.value)} />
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
