// "Elegir archivo CSV…": reads a supplier's catalog file (with its progress) and opens
// the import review. Usable wherever the catalog is (the Datos page, the catalog list).
import { useRef, useState } from 'react';
import { FileUp } from 'lucide-react';
import { Button } from '../Button';
import { ErrorLine } from '../ErrorLine';
import { decodeSpreadsheetText } from '../download';
import { ImportCatalogDialog } from './ImportCatalogDialog';
import './catalogImport.css';

// A call carries at most 8 MiB; the text grows a little when escaped.
export const MAX_IMPORT_BYTES = 6 * 1024 * 1024;
export const ARCHIVO_GRANDE = 'El archivo pasa de 6 MB: divídalo en partes más pequeñas';

export function ImportCatalogButton({ label = 'Elegir archivo CSV…' }: { label?: string }) {
  const input = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<{ name: string; text: string } | null>(null);
  const [reading, setReading] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);

  const choose = (f: File | undefined) => {
    if (!f) return;
    setError(null);
    if (f.size > MAX_IMPORT_BYTES) {
      setError(ARCHIVO_GRANDE);
      return;
    }
    const reader = new FileReader();
    reader.onprogress = (e) => e.lengthComputable && setReading(Math.round((e.loaded / e.total) * 100));
    reader.onerror = () => {
      setReading(null);
      setError('No se pudo leer el archivo');
    };
    reader.onload = () => {
      setReading(null);
      setFile({ name: f.name, text: decodeSpreadsheetText(reader.result as ArrayBuffer) });
    };
    setReading(0);
    reader.readAsArrayBuffer(f);
  };

  return (
    <div className="import-button">
      <Button variant="ghost" loading={reading !== null} onClick={() => input.current?.click()}>
        {reading === null && <FileUp size={16} aria-hidden="true" />}
        {reading === null ? label : `Leyendo ${reading}%`}
      </Button>
      <input
        ref={input}
        type="file"
        accept=".csv,text/csv,text/plain"
        className="sr-only"
        aria-label="Archivo CSV del catálogo"
        onChange={(e) => {
          choose(e.target.files?.[0]);
          e.target.value = '';
        }}
      />
      <ErrorLine message={error} />
      {file && <ImportCatalogDialog fileName={file.name} text={file.text} onClose={() => setFile(null)} />}
    </div>
  );
}
