// The catalog import: the row-by-row review of the chosen file (nothing written yet),
// then "Importar", which writes every valid row in one transaction. Rows with errors
// are listed first, with the reasons; they are left out of the import.
import { useEffect, useRef, useState } from 'react';
import { Button } from '../Button';
import { Dialog } from '../Dialog';
import { ErrorLine } from '../ErrorLine';
import { formatMoney } from '../../domain/money';
import { runAsActor, runAsMember } from '../../ipc/guarded';
import { actingMember, type ActorSlot } from '../../ipc/actor';
import { errorMessage, isCancelled } from '../../ipc/errors';
import { importCatalogCsv, previewCatalogImport, type ImportPreview, type ImportPreviewRow, type ImportResult } from '../../ipc/operations';
import { useChange } from '../../shell/changes';

// Valid rows shown in the review; the rest are counted (a supplier's file may hold
// thousands, and the errors are what needs reading).
export const VALID_ROWS_SHOWN = 100;
const numero = new Intl.NumberFormat('es-PE');

export function resultText(r: ImportResult): string {
  const parts = [`${numero.format(r.creados)} nuevos`, `${numero.format(r.actualizados)} actualizados`];
  if (r.omitidos > 0) parts.push(`${numero.format(r.omitidos)} filas con errores omitidas`);
  if (r.marcasNuevas.length > 0) parts.push(`${r.marcasNuevas.length} marcas nuevas`);
  return `Importados: ${parts.join(', ')}.`;
}

const ESTADO: Record<ImportPreviewRow['estado'], string> = { nuevo: 'Nuevo', actualiza: 'Actualiza', error: 'Error' };

export function ImportCatalogDialog({ fileName, text, onClose }: { fileName: string; text: string; onClose: () => void }) {
  const importRows = useChange(importCatalogCsv, 'dataLists');
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [importing, setImporting] = useState(false);
  const [result, setResult] = useState<ImportResult | null>(null);
  const lines = text.split('\n').filter((l) => l.trim() !== '').length - 1;

  // Who confirmed the review with a PIN: the import of the same file right after is
  // the same person's act, so it runs as that member instead of asking again. Held
  // only while this dialog is open.
  const member = useRef<ActorSlot | null>(null);

  useEffect(() => {
    let live = true;
    runAsActor(() => {
      member.current = actingMember();
      return previewCatalogImport(text);
    }).then(
      (p) => live && setPreview(p),
      (e) => {
        if (!live) return;
        if (isCancelled(e)) onClose();
        else setError(errorMessage(e));
      },
    );
    return () => {
      live = false;
    };
    // The file is fixed for the life of the dialog.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const valid = preview ? preview.nuevos + preview.actualizados : 0;
  const blocked = !preview || preview.erroresArchivo.length > 0 || valid === 0;
  const doImport = async () => {
    setImporting(true);
    setError(null);
    try {
      setResult(await runAsMember(member.current, () => importRows(text)));
    } catch (e) {
      if (!isCancelled(e)) setError(errorMessage(e));
    } finally {
      setImporting(false);
    }
  };

  const errorRows = preview?.filas.filter((f) => f.estado === 'error') ?? [];
  const validRows = preview?.filas.filter((f) => f.estado !== 'error') ?? [];
  const actions = result ? (
    <Button onClick={onClose}>Listo</Button>
  ) : (
    <>
      <Button variant="ghost" onClick={onClose} disabled={importing}>
        Cancelar
      </Button>
      <Button loading={importing} disabled={blocked} onClick={() => void doImport()}>
        {valid === 1 ? 'Importar 1 artículo' : `Importar ${numero.format(valid)} artículos`}
      </Button>
    </>
  );

  return (
    <Dialog title="Importar catálogo" kicker={fileName} wide onClose={importing ? () => undefined : onClose} actions={actions} className="import-dialog">
      {!preview && !error && (
        <div className="import-progress" role="status">
          <progress aria-label="Revisando el archivo" />
          <span className="muted">{`Revisando ${numero.format(Math.max(lines, 0))} filas…`}</span>
        </div>
      )}
      {importing && (
        <div className="import-progress" role="status">
          <progress aria-label="Importando" />
          <span className="muted">{`Importando ${numero.format(valid)} artículos en una sola operación…`}</span>
        </div>
      )}
      <ErrorLine message={error} />
      {result && <p className="import-result" role="status">{resultText(result)}</p>}
      {preview && !result && (
        <>
          <p className="import-summary">
            <strong>{`${numero.format(preview.total)} filas`}</strong>
            {`: ${numero.format(preview.nuevos)} nuevas, ${numero.format(preview.actualizados)} actualizan un artículo con el mismo código, `}
            <span className={preview.conErrores > 0 ? 'import-bad' : undefined}>{`${numero.format(preview.conErrores)} con errores`}</span>
            {preview.conErrores > 0 ? ' (no se importan).' : '.'}
          </p>
          {preview.erroresArchivo.map((e) => (
            <ErrorLine key={e} message={e} />
          ))}
          {preview.marcasNuevas.length > 0 && <p className="muted">{`Marcas nuevas: ${preview.marcasNuevas.join(', ')}`}</p>}
          {preview.ignoradas.length > 0 && <p className="muted">{`Columnas que no se usan: ${preview.ignoradas.join(', ')}`}</p>}
          {preview.filas.length > 0 && (
            <div className="import-table-wrap">
              <table className="import-table">
                <thead>
                  <tr>
                    <th scope="col">Fila</th>
                    <th scope="col">Estado</th>
                    <th scope="col">Código</th>
                    <th scope="col">Nombre</th>
                    <th scope="col">Categoría</th>
                    <th scope="col">Marca</th>
                    <th scope="col" className="num">Precio</th>
                  </tr>
                </thead>
                <tbody>
                  {errorRows.map((f) => (
                    <tr key={f.fila} className="is-error">
                      <td>{f.fila}</td>
                      <td colSpan={6}>
                        <span className="import-badge import-badge-error">{ESTADO.error}</span> {f.errores.join('. ')}
                        {f.nombre && <span className="muted">{` — ${f.nombre}`}</span>}
                      </td>
                    </tr>
                  ))}
                  {validRows.slice(0, VALID_ROWS_SHOWN).map((f) => (
                    <tr key={f.fila}>
                      <td>{f.fila}</td>
                      <td>
                        <span className={`import-badge import-badge-${f.estado}`}>{ESTADO[f.estado]}</span>
                      </td>
                      <td>{f.codigo}</td>
                      <td>{f.nombre}</td>
                      <td>{f.categoria}</td>
                      <td>{f.marca}</td>
                      <td className="num">{formatMoney(f.precio)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
              {validRows.length > VALID_ROWS_SHOWN && (
                <p className="muted import-more">{`… y ${numero.format(validRows.length - VALID_ROWS_SHOWN)} filas válidas más`}</p>
              )}
            </div>
          )}
        </>
      )}
    </Dialog>
  );
}
