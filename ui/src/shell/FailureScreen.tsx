// Shown when the boot decision fails; there is no retry control.
export function isDesktopHost(): boolean {
  return typeof location !== 'undefined' && location.protocol === 'app:';
}

export function FailureScreen({ error }: { error: string }) {
  return (
    <main className="failure-screen">
      <h1>No se pudo iniciar</h1>
      {isDesktopHost() ? (
        <p>No hay conexión con el servidor.</p>
      ) : (
        <p>Comprueba que el servicio de Zelmora siga en marcha y vuelve a abrir esta página.</p>
      )}
      <pre className="failure-text">{error}</pre>
    </main>
  );
}
