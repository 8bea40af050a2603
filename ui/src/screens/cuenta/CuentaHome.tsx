// The account home (/cuenta): the session and "Cerrar sesión". Signing out asks for
// the owner's PIN first (when PINs are required); a cancelled prompt changes nothing.
import { useState } from 'react';
import { LogOut } from 'lucide-react';
import { ensureElevated } from '../../ipc/guarded';
import { errorMessage, isCancelled } from '../../ipc/errors';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { Block, Row } from './Settings';

export function CuentaHome() {
  const shop = useSucursal();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const email = shop.cloud ? shop.me?.user?.email ?? '' : '';

  const signOut = async () => {
    setBusy(true);
    setError(null);
    try {
      await ensureElevated();
      // The page reloads on success; nothing after this runs then.
      await shop.logout();
    } catch (e) {
      if (!isCancelled(e)) setError(errorMessage(e));
      setBusy(false);
    }
  };

  return (
    <Block title="Sesión">
      <div className="card settings-card">
        <Row title="Cuenta" description={email || undefined}>
          <Button variant="ghost" loading={busy} onClick={signOut}>
            {!busy && <LogOut size={16} aria-hidden="true" />}
            Cerrar sesión
          </Button>
        </Row>
      </div>
      <ErrorLine message={error} />
    </Block>
  );
}
