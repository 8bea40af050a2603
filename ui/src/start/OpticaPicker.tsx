// Choose one of the account's ópticas, or sign out.
import { useEffect, useState } from 'react';
import { FullWindowCard } from '../common/FullWindowCard';
import { Button, Spinner } from '../common/Button';
import { ErrorLine } from '../common/ErrorLine';
import type { Me } from '../domain/records';
import * as ops from '../ipc/operations';
import { setActiveOpticaId } from '../ipc/clientStore';
import { errorMessage } from '../ipc/errors';

export function OpticaPicker({ onDone }: { onDone: () => void }) {
  const [me, setMe] = useState<Me | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [choosing, setChoosing] = useState<string | null>(null);
  const [leaving, setLeaving] = useState(false);

  useEffect(() => {
    ops.getMe().then(setMe, (e) => setError(errorMessage(e)));
  }, []);

  const choose = async (id: string) => {
    if (choosing || leaving) return;
    setChoosing(id);
    setError(null);
    try {
      await ops.selectOptica(id);
      await setActiveOpticaId(id);
      onDone();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setChoosing(null);
    }
  };

  const signOut = async () => {
    setError(null);
    setLeaving(true);
    try {
      await ops.logout();
    } catch {
      // Reloading restarts at the boot decision whatever the sign-out answered.
    }
    window.location.reload();
  };

  return (
    <FullWindowCard title="Elige óptica" lead="Cada tienda tiene su propio catálogo y stock.">
      {me?.user?.email && <p className="muted">Sesión: {me.user.email}</p>}
      <ErrorLine message={error} />
      <div className="picker-list">
        {(me?.opticas ?? []).map((o) => (
          <button key={o.id} type="button" className="picker-btn" disabled={!!choosing || leaving} onClick={() => choose(o.id)}>
            {choosing === o.id && <Spinner />}
            {o.nombre}
          </button>
        ))}
      </div>
      <Button variant="ghost" loading={leaving} disabled={!!choosing} onClick={signOut}>
        Cerrar sesión
      </Button>
    </FullWindowCard>
  );
}
