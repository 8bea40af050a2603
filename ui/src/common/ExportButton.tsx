// "Exportar": the list's data as a CSV file for a spreadsheet (see exportCsv). Owner
// only: it asks for the owner's PIN when the shop uses PINs.
import { useState } from 'react';
import { Download } from 'lucide-react';
import { Button } from './Button';
import { Notice, useNotice } from './Notice';
import { exportCsv, type ExportOptions, type ExportTipo } from '../ipc/operations';
import { ensureElevated } from '../ipc/guarded';
import { errorMessage, isCancelled } from '../ipc/errors';
import { saveText, savedText } from './download';

export const EXPORT_NOTICE_MS = 3000;

export function filasText(n: number): string {
  return n === 1 ? '1 fila' : `${n} filas`;
}

// `failures`: where a failed export is told. By default, like the success, in the
// short notice; a page with room for it (Datos) keeps it as an error line until the
// next export (the fourth value), so it cannot go unread. `show`: the page's own
// notice, when it has one for all its blocks.
export function useCsvExport(
  opts: { failures?: 'notice' | 'line'; show?: (text: string, ms: number) => void } = {},
): [(tipo: ExportTipo, options?: ExportOptions) => Promise<void>, string | null, boolean, string | null] {
  const [notice, ownNotice] = useNotice();
  const showNotice = opts.show ?? ownNotice;
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const run = async (tipo: ExportTipo, options: ExportOptions = {}) => {
    setBusy(true);
    setFailure(null);
    try {
      // Owner-only: the open owner window is the authority (no acting member asked).
      await ensureElevated();
      const file = await exportCsv(tipo, options);
      saveText(file.nombre, file.contenido);
      showNotice(`${savedText(file.nombre)} (${filasText(file.filas)})`, EXPORT_NOTICE_MS);
    } catch (e) {
      if (isCancelled(e)) return;
      if (opts.failures === 'line') setFailure(errorMessage(e));
      else showNotice(errorMessage(e), EXPORT_NOTICE_MS);
    } finally {
      setBusy(false);
    }
  };
  return [run, notice, busy, failure];
}

// The calendar days of a chosen month ({} when none is chosen: everything).
export function monthDays(year: string, month: string): ExportOptions {
  if (!year || !month) return {};
  const y = Number(year);
  const m = Number(month);
  const last = new Date(y, m, 0).getDate();
  const mm = String(m).padStart(2, '0');
  return { desde: `${y}-${mm}-01`, hasta: `${y}-${mm}-${String(last).padStart(2, '0')}` };
}

export interface ExportButtonProps {
  tipo: ExportTipo;
  // Read when pressed, so the file follows the list's filters of that moment.
  options?: () => ExportOptions;
  label?: string;
  title?: string;
}

export function ExportButton({ tipo, options, label = 'Exportar', title }: ExportButtonProps) {
  const [run, notice, busy] = useCsvExport();
  return (
    <>
      <Button variant="ghost" loading={busy} title={title ?? 'Descargar como CSV para hoja de cálculo'} onClick={() => void run(tipo, options?.())}>
        {!busy && <Download size={16} aria-hidden="true" />}
        {label}
      </Button>
      <Notice text={notice} />
    </>
  );
}
