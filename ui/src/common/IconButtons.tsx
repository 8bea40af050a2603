// The four fixed icon buttons: edit, delete, undo and refresh. Each has an accessible
// name and the same text as tooltip.
import { useState } from 'react';
import { Pencil, Trash2, Undo2, RefreshCw } from 'lucide-react';
import { Button, Spinner } from './Button';

interface IconButtonProps {
  label: string;
  onClick?: () => void;
  disabled?: boolean;
  title?: string;
}

export function EditButton({ label, onClick, disabled }: IconButtonProps) {
  return (
    <Button variant="ghost" small className="icon-btn" aria-label={label} title={label} onClick={onClick} disabled={disabled}>
      <Pencil size={14} aria-hidden="true" />
    </Button>
  );
}

export function DeleteButton({ label, onClick, disabled, title }: IconButtonProps) {
  return (
    <Button variant="danger" small className="icon-btn" aria-label={label} title={disabled && title ? title : label} onClick={onClick} disabled={disabled}>
      <Trash2 size={14} aria-hidden="true" />
    </Button>
  );
}

export function UndoButton({ onClick, disabled, busy }: { onClick?: () => void; disabled?: boolean; busy?: boolean }) {
  return (
    <Button variant="ghost" small className="icon-btn" aria-label="Deshacer" title="Deshacer" onClick={onClick} disabled={disabled || busy} aria-busy={busy || undefined}>
      {busy ? <Spinner size={14} /> : <Undo2 size={14} aria-hidden="true" />}
    </Button>
  );
}

// Re-reads its screen's list. Presses are ignored while a refresh it started is
// running or while the list is being re-read; during a re-read it shows the spinner.
export function RefreshButton({ onRefresh, fetching }: { onRefresh: () => Promise<unknown> | void; fetching?: boolean }) {
  const [running, setRunning] = useState(false);
  const press = async () => {
    if (running || fetching) return;
    setRunning(true);
    try {
      await onRefresh();
    } finally {
      setRunning(false);
    }
  };
  return (
    <Button variant="ghost" className="icon-btn icon-btn-refresh" aria-label="Actualizar" title="Actualizar" onClick={press} aria-busy={fetching || undefined}>
      {fetching ? <Spinner size={16} /> : <RefreshCw size={16} aria-hidden="true" />}
    </Button>
  );
}
