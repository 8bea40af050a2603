// The branches (/cuenta/sucursales): the table, the editor for a new or renamed
// branch, and deletion. The last branch cannot be deleted; deleting the active one
// makes another active, and every data list is read again.
import { useState } from 'react';
import { Plus } from 'lucide-react';
import type { Sucursal } from '../../domain/records';
import { formatDate } from '../../domain/dates';
import { useSucursal } from '../../shell/SucursalProvider';
import { Button } from '../../common/Button';
import { DeleteButton, EditButton } from '../../common/IconButtons';
import { Notice } from '../../common/Notice';
import { SucursalEditor } from './SucursalEditor';
import { SucursalDeleteDialog } from './SucursalDeleteDialog';
import { showAccountNotice, useAccountNotice } from './accountNotice';

export const DEBE_QUEDAR_UNA = 'Debe quedar al menos una sucursal';
const NOTICE_MS = 2500;

type Open = { kind: 'new' } | { kind: 'edit'; sucursal: Sucursal } | { kind: 'delete'; sucursal: Sucursal } | null;

export function SucursalesPage() {
  const shop = useSucursal();
  const [open, setOpen] = useState<Open>(null);
  const notice = useAccountNotice();
  const lastOne = shop.sucursales.length <= 1;

  return (
    <>
      <div className="card settings-card">
        <div className="settings-row card-head">
          <div className="settings-row-text">
            <span className="settings-row-title">Locales</span>
            <span className="settings-row-desc muted">Locales de tu óptica. Puedes tener varios.</span>
          </div>
          <div className="settings-row-control">
            <Button small onClick={() => setOpen({ kind: 'new' })}>
              <Plus size={14} aria-hidden="true" />
              Nueva sucursal
            </Button>
          </div>
        </div>
        <table className="account-table">
          <thead>
            <tr>
              <th scope="col">Sucursal</th>
              <th scope="col">Creada</th>
              <th scope="col"><span className="sr-only">Acciones</span></th>
            </tr>
          </thead>
          <tbody>
            {shop.sucursales.map((s) => (
              <tr key={s.id}>
                <td className="account-table-name">{s.nombre}</td>
                <td className="muted">{s.created_at ? formatDate(s.created_at) : ''}</td>
                <td className="account-table-actions">
                  <EditButton label={`Editar ${s.nombre}`} onClick={() => setOpen({ kind: 'edit', sucursal: s })} />
                  <DeleteButton
                    label={`Eliminar ${s.nombre}`}
                    title={DEBE_QUEDAR_UNA}
                    disabled={lastOne}
                    onClick={() => setOpen({ kind: 'delete', sucursal: s })}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      {(open?.kind === 'new' || open?.kind === 'edit') && (
        <SucursalEditor
          sucursal={open.kind === 'edit' ? open.sucursal : null}
          onClose={() => setOpen(null)}
          onSaved={(text) => {
            setOpen(null);
            showAccountNotice(text, NOTICE_MS);
          }}
        />
      )}
      {open?.kind === 'delete' && (
        <SucursalDeleteDialog
          sucursal={open.sucursal}
          onClose={() => setOpen(null)}
          onDeleted={() => {
            setOpen(null);
            showAccountNotice(`Sucursal eliminada: ${open.sucursal.nombre}`, NOTICE_MS);
          }}
        />
      )}
      <Notice text={notice} />
    </>
  );
}
