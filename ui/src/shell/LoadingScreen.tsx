import { GlassesDrawing } from '../common/GlassesMark';

// The same picture as the page's static content, so start-up never flickers.
export function LoadingScreen() {
  return (
    <div className="boot-screen" role="status" aria-live="polite" aria-busy="true">
      <div className="boot-mark" aria-hidden="true">
        <GlassesDrawing />
      </div>
      <p className="boot-text">Cargando…</p>
    </div>
  );
}
