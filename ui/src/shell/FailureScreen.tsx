// Shown when the boot decision fails; there is no retry control. The line under the
// heading says where to look: the desktop window has lost its core; a page served by
// `zelmora serve` has lost that service; the in-page core has no service at all, so
// only the error's own text (a damaged stored shop, say) is shown.
import { runsInPage } from '../ipc/transport';

export function isDesktopHost(): boolean {
  return typeof location !== 'undefined' && location.protocol === 'app:';
}

export function FailureScreen({ error }: { error: string }) {
  return (
    <main className="failure-screen">
      <h1>No se pudo iniciar</h1>
      {isDesktopHost() ? (
        <p>No hay conexión con el servidor.</p>
      ) : runsInPage() ? null : (
        <p>Comprueba que el servicio de Zelmora siga en marcha y vuelve a abrir esta página.</p>
      )}
      <pre className="failure-text">{error}</pre>
    </main>
  );
}
