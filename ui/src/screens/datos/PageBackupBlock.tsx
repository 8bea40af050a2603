// "Copias de seguridad" for the page without install: the shop lives only in this
// browser, with no data folder and no daily copies, so the way out and back in is a
// file the person keeps: "Copia de seguridad ahora" downloads the shop file (the same
// format as `zelmora db backup`), "Restaurar copia" takes one back after the same
// checks as `zelmora db restore` (a refused copy changes nothing; the replaced shop
// stays whole until the copy is in), and the way to the desktop program is explained.
import { useRef, useState } from 'react';
import { DatabaseBackup, Upload } from 'lucide-react';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { downloadCopy, formatBytes, NOTICE_MS, useOwnerTask, type ShowNotice } from './backupPieces';

export const COPIA_RESTAURADA = 'Copia restaurada: la página se abre de nuevo con ella';
// The page starts anew on the restored shop after the notice was seen.
const RELOAD_AFTER_MS = 1500;

export function PageBackupBlock({ showNotice }: { showNotice: ShowNotice }) {
  const { busy, error, setError, start } = useOwnerTask();
  const [chosen, setChosen] = useState<File | null>(null);
  const input = useRef<HTMLInputElement>(null);

  const copyNow = () =>
    start('copia', async () => {
      const { backupFile } = await import('../../ipc/engine/inPage');
      await downloadCopy(backupFile, showNotice);
    });
  const restore = (file: File) =>
    start('restaurar', async () => {
      const { restoreFile } = await import('../../ipc/engine/inPage');
      await restoreFile(file);
      setChosen(null);
      showNotice(COPIA_RESTAURADA, NOTICE_MS);
      setTimeout(() => window.location.reload(), RELOAD_AFTER_MS);
    });

  return (
    <section className="account-block" aria-labelledby="copias-title">
      <h2 id="copias-title" className="block-title">Copias de seguridad</h2>
      <div className="card datos-card">
        <div className="datos-row">
          <div className="datos-text">
            <strong>Esta óptica se guarda solo en este navegador</strong>
            <span className="muted">
              Descargue una copia con frecuencia y guárdela fuera de esta computadora (una memoria USB, su correo): si se borran los datos del navegador, la óptica se pierde.
            </span>
          </div>
          <Button loading={busy === 'copia'} disabled={!!busy && busy !== 'copia'} onClick={() => void copyNow()}>
            {busy !== 'copia' && <DatabaseBackup size={16} aria-hidden="true" />}
            Copia de seguridad ahora
          </Button>
        </div>
        <div className="datos-row">
          <div className="datos-text">
            <strong>Restaurar una copia</strong>
            <span className="muted">
              Reemplaza la óptica de este navegador por una copia descargada antes (o hecha con «zelmora db backup»). La copia se revisa primero: si no sirve, no se cambia nada.
            </span>
          </div>
          <input
            ref={input}
            type="file"
            accept=".db,.sqlite,.sqlite3,application/vnd.sqlite3,application/octet-stream"
            hidden
            aria-label="Archivo de la copia"
            onChange={(e) => {
              setError(null);
              setChosen(e.target.files?.[0] ?? null);
              e.target.value = '';
            }}
          />
          <Button variant="ghost" disabled={!!busy} onClick={() => input.current?.click()}>
            <Upload size={16} aria-hidden="true" />
            Restaurar copia
          </Button>
        </div>
        {chosen && (
          <div className="datos-confirm" role="group" aria-label="Confirmar la restauración">
            <span>
              {`¿Reemplazar la óptica de este navegador por la copia «${chosen.name}» (${formatBytes(chosen.size)})? Lo registrado después de esa copia se pierde.`}
            </span>
            <div className="datos-buttons">
              <Button variant="danger" loading={busy === 'restaurar'} disabled={!!busy && busy !== 'restaurar'} onClick={() => void restore(chosen)}>
                Reemplazar por la copia
              </Button>
              <Button variant="ghost" disabled={!!busy} onClick={() => setChosen(null)}>
                Cancelar
              </Button>
            </div>
          </div>
        )}
        <ErrorLine message={error} />
        <div className="datos-text datos-desktop">
          <strong>Llevar la óptica al programa de escritorio</strong>
          <span className="muted">
            Descargue una copia con «Copia de seguridad ahora», instale Zelmora en la computadora y, antes de empezar a vender en él, restaure el archivo con la orden «zelmora db restore ARCHIVO». Desde entonces registre las ventas solo en el programa de escritorio, para que no queden repartidas entre los dos.
          </span>
        </div>
      </div>
    </section>
  );
}
