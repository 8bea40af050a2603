// What the two "Copias de seguridad" blocks share (the program's copies in a data
// folder, DatosPage's BackupBlock; the page without install's own file,
// PageBackupBlock): the size of a copy as read, the page's one notice, handing a copy
// to the person with its notice, and an owner-only task with its busy mark and error
// line. A leaf of the Datos page: both blocks import it, it imports neither.
import { useState } from 'react';
import { useBusyAction } from '../../common/useBusyAction';
import { saveBase64, saveBlob, savedText } from '../../common/download';
import { ensureElevated } from '../../ipc/guarded';

export const NOTICE_MS = 3000;

// The Datos page's one notice (a copy and an export done one after the other replace
// each other's notice instead of stacking two in the same place).
export type ShowNotice = (text: string, ms: number) => void;

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(0)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}

// A copy of the shop as it comes from the core: the bytes themselves (the page's own
// file) or Base64 text (a copy the host read from its data folder).
export type CopyFile = { nombre: string; blob: Blob } | { nombre: string; base64: string };

// Downloads the copy `take` gives and tells the person where it went.
export async function downloadCopy(take: () => Promise<CopyFile>, showNotice: ShowNotice): Promise<void> {
  const file = await take();
  if ('blob' in file) saveBlob(file.nombre, file.blob);
  else saveBase64(file.nombre, file.base64);
  showNotice(savedText(file.nombre), NOTICE_MS);
}

// One owner-only task at a time: `start(what, action)` obtains the owner's elevation
// (the open owner window is the authority: no acting member is asked), runs `action`,
// and puts its failure on the error line (a closed PIN prompt is no failure). `busy`
// names the running task ('' when none), so each button shows its own wait.
export function useOwnerTask() {
  const { busy, error, setError, run } = useBusyAction();
  const [which, setWhich] = useState('');
  const start = (what: string, action: () => Promise<void>) =>
    run(async () => {
      // Named inside the run: a press while another task runs is ignored whole.
      setWhich(what);
      await ensureElevated();
      await action();
    }, { silentCancel: true });
  return { busy: busy ? which : '', error, setError, start };
}
