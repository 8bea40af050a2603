// "Nueva sucursal" / "Editar sucursal": the name, and the address and phone printed on
// the branch's notes, saved after the owner's elevation. A new branch becomes the
// active one.
import { useState } from 'react';
import type { Sucursal } from '../../domain/records';
import { formatPhone, normalizePhone } from '../../domain/phone';
import { useChange } from '../../shell/changes';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { ErrorLine } from '../../common/ErrorLine';
import { PhoneInput } from '../../common/PhoneInput';
import { useBusyAction } from '../../common/useBusyAction';

export interface SucursalEditorProps {
  sucursal: Sucursal | null;
  onClose: () => void;
  onSaved: (notice: string) => void;
}

export function SucursalEditor({ sucursal, onClose, onSaved }: SucursalEditorProps) {
  const shop = useSucursal();
  const [nombre, setNombre] = useState(sucursal?.nombre ?? '');
  const [direccion, setDireccion] = useState(sucursal?.direccion ?? '');
  const [telefono, setTelefono] = useState(formatPhone(sucursal?.telefono ?? ''));
  const { busy, error, setError, run, isRunning } = useBusyAction();
  const trimmed = nombre.trim();
  const digits = (text: string) => text.replace(/\D/g, '');
  const contactChanged =
    direccion.trim() !== (sucursal?.direccion ?? '') || digits(telefono) !== digits(sucursal?.telefono ?? '');
  const nameChanged = !sucursal || trimmed !== sucursal.nombre;
  const ready = trimmed !== '' && (nameChanged || contactChanged);

  // One action until it succeeds (the multi-shop service answers a repeated press
  // with what it applied), under the owner window.
  const saveBranch = useChange((action: string, work: (action: string) => Promise<void>) => work(action), 'shop', { guard: 'owner' });

  const save = async () => {
    if (!ready) return;
    if (normalizePhone(telefono) === undefined) return setError('Teléfono inválido');
    await run(
      () => saveBranch(async (action) => {
        if (sucursal) {
          if (nameChanged) await shop.renameSucursal(sucursal.id, trimmed, action);
          if (contactChanged) await shop.updateSucursalContacto(sucursal.id, direccion, telefono, action);
          onSaved('Sucursal actualizada');
        } else {
          const created = await shop.addSucursal(trimmed, action);
          if (contactChanged) await shop.updateSucursalContacto(created.id, direccion, telefono, action);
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
      <div className="field">
        <label htmlFor="sucursal-direccion">Dirección</label>
        <input
          id="sucursal-direccion"
          type="text"
          autoComplete="street-address"
          placeholder="Se imprime en las notas de venta"
          value={direccion}
          onChange={(e) => setDireccion(e.target.value)}
        />
      </div>
      <div className="field">
        <label htmlFor="sucursal-telefono">Teléfono</label>
        <PhoneInput id="sucursal-telefono" autoComplete="tel" value={telefono} onChange={setTelefono} />
      </div>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} disabled={!ready} onClick={save}>{sucursal ? 'Guardar' : 'Crear sucursal'}</Button>
      </div>
    </Dialog>
  );
}
