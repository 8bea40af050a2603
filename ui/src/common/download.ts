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
// Windows-1252 bytes 0x80-0x9F (the rest of the upper half is Latin-1). Written out
// because not every TextDecoder knows the encoding.
const CP1252_HIGH = [
  0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd,
  0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178,
];

export function decodeSpreadsheetText(bytes: ArrayBuffer): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    const view = new Uint8Array(bytes);
    let out = '';
    for (let i = 0; i < view.length; i++) {
      const b = view[i];
      out += String.fromCharCode(b >= 0x80 && b < 0xa0 ? CP1252_HIGH[b - 0x80] : b);
    }
    return out;
  }
}
