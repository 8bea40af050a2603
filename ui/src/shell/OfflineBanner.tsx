import { useSyncExternalStore } from 'react';
import { isOffline, onOfflineChange } from '../ipc/offline';

export function OfflineBanner() {
  const offline = useSyncExternalStore(onOfflineChange, isOffline);
  if (!offline) return null;
  return (
    <div className="offline-banner" role="status">
      Sin conexión — solo consulta (datos en caché)
    </div>
  );
}
