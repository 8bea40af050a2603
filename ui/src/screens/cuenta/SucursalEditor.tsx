// "Nueva sucursal" / "Editar sucursal": one name, saved after the owner's elevation.
// A new branch becomes the active one.
import { useState } from 'react';
import type { Sucursal } from '../../domain/records';
import { useChange } from '../../shell/changes';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';

export interface SucursalEditorProps {
  sucursal: Sucursal | null;
  onClose: () => void;
  onSaved: (notice: string) => void;
}

export function SucursalEditor({ sucursal, onClose, onSaved }: SucursalEditorProps) {
  const shop = useSucursal();
  const [nombre, setNombre] = useState(sucursal?.nombre ?? '');
  const { busy, error, run, isRunning } = useBusyAction();
  const trimmed = nombre.trim();
  const ready = trimmed !== '' && (!sucursal || trimmed !== sucursal.nombre);

  // One action until it succeeds (the multi-shop service answers a repeated press
  // with what it applied), under the owner window.
  const saveBranch = useChange((work: () => Promise<void>) => work(), 'shop', { guard: 'owner' });

  const save = async () => {
    if (!ready) return;
    await run(
      () => saveBranch(async () => {
        if (sucursal) {
          await shop.renameSucursal(sucursal.id, trimmed);
          onSaved('Sucursal actualizada');
        } else {
          await shop.addSucursal(trimmed);
          onSaved('Sucursal creada');
        }
      }),
      { silentCancel: true },
    );
  };

  return (
    <Dialog title={sucursal ? 'Editar sucursal' : 'Nueva sucursal'} onClose={() => !isRunning() && onClose()}>
      <div className="field">
        <label htmlFor="sucursal-nombre">Nombre del local</label>
        <input
          id="sucursal-nombre"
          type="text"
          autoFocus
          autoComplete="off"
          placeholder="Ej. San Isidro, Surco…"
          value={nombre}
          onChange={(e) => setNombre(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void save();
            }
          }}
        />
      </div>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} disabled={!ready} onClick={save}>{sucursal ? 'Guardar' : 'Crear sucursal'}</Button>
      </div>
    </Dialog>
  );
}
