// The print view of a page (sale ticket, lab slip): choose the paper, look at it at its
// real size, print. While open, the same page sits in a `.print-root` next to the
// application, which is all that reaches the paper. "Imprimir" opens the print dialog
// of the system (desktop window) or of the browser; both also save to PDF.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Printer } from 'lucide-react';
import { Dialog } from '../common/Dialog';
import { Button } from '../common/Button';
import { FilterChips } from '../common/FilterChips';
import { ErrorLine } from '../common/ErrorLine';
import { clearPaper, LAYOUTS, paperFor, printWithPaper, type PrintLayout } from './printPage';
import './print.css';

export interface PrintDialogProps {
  title: string;
  kicker?: ReactNode;
  initialLayout?: PrintLayout;
  // While the page's data is still read, printing waits.
  loading?: boolean;
  // The page's data could not be read: the message is shown and nothing is printed
  // (a slip without its prescription would go to the lab as if complete).
  error?: string | null;
  onClose: () => void;
  children: ReactNode;
}

export function PrintDialog({ title, kicker, initialLayout = 'a5', loading, error, onClose, children }: PrintDialogProps) {
  const [layout, setLayout] = useState<PrintLayout>(initialLayout);
  const sheet = useRef<HTMLDivElement>(null);

  useEffect(() => clearPaper, []);

  const imprimir = () => printWithPaper(paperFor(layout, sheet.current?.offsetHeight ?? 0));

  return (
    <>
      <Dialog title={title} kicker={kicker} wide onClose={onClose} className="print-dialog">
        <div className="print-options">
          <FilterChips label="Papel" chips={LAYOUTS} value={layout} onChange={setLayout} />
          <Button loading={loading} disabled={!!error} onClick={imprimir}>
            <Printer size={16} aria-hidden="true" />
            Imprimir
          </Button>
        </div>
        <ErrorLine message={error} />
        <div className="print-preview" aria-label="Vista previa">
          <div className={`paper-frame paper-${layout}`}>
            <div ref={sheet} className="paper">
              {children}
            </div>
          </div>
        </div>
      </Dialog>
      {createPortal(
        <div className={`print-root paper-${layout}`} aria-hidden="true">
          <div className="paper">{children}</div>
        </div>,
        document.body,
      )}
    </>
  );
}
