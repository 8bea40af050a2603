// The activity page obtains the owner's elevation each time it is shown without one;
// until then nothing is read. A cancelled prompt leaves only the error line.
import { useEffect, useState } from 'react';
import { ensureElevated } from '../ipc/guarded';
import { errorMessage } from '../ipc/errors';
import { ErrorLine } from '../common/ErrorLine';
import { SkeletonRows } from '../common/Skeleton';

export function ActivityGate() {
  const [state, setState] = useState<'waiting' | 'ready' | { error: string }>('waiting');
  useEffect(() => {
    let live = true;
    ensureElevated().then(
      () => live && setState('ready'),
      (e) => live && setState({ error: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, []);
  if (state === 'waiting') {
    return (
      <div aria-busy="true">
        <span className="sr-only" role="status">Cargando actividad…</span>
        <SkeletonRows variant="actividad" rows={6} />
      </div>
    );
  }
  if (state !== 'ready') return <ErrorLine message={state.error} />;
  return <p className="list-empty muted">Todavía no hay nada que mostrar aquí.</p>;
}
