// Handing a file to the person: a download in the browser, a file in the downloads
// folder in the desktop window (which saves the page's blob: links there).
export function isDesktopHost(): boolean {
  return typeof location !== 'undefined' && location.protocol === 'app:';
}

export function saveBlob(name: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.rel = 'noopener';
  document.body.appendChild(a);
  a.click();
  a.remove();
  // The click starts the download at once; the address is freed after it was read.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

export function saveText(name: string, text: string, type = 'text/csv;charset=utf-8'): void {
  saveBlob(name, new Blob([text], { type }));
}

export function saveBase64(name: string, base64: string, type = 'application/vnd.sqlite3'): void {
  const raw = atob(base64);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  saveBlob(name, new Blob([bytes], { type }));
}

// What the person is told once a file was handed over.
export function savedText(name: string): string {
  return isDesktopHost() ? `Guardado en Descargas: ${name}` : `Descargado: ${name}`;
}

// A spreadsheet's bytes as text: UTF-8 when they are UTF-8, else Windows-1252 (what
// many spreadsheet programs save as "CSV").
export function decodeSpreadsheetText(bytes: ArrayBuffer): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}
