// The person dialog of the staff page: a new member, or one being edited, with his
// data ("Datos") and his access ("Acceso": role while PINs are required, PIN), the
// "Activo" switch, and the deactivation and deletion confirmations that replace the
// form. Every change runs after the owner's elevation.
import { useState, type KeyboardEvent } from 'react';
import type { Role, Staff } from '../../domain/records';
import { fullName, joinWords, splitApellidos } from '../../domain/names';
import { formatPhone } from '../../domain/phone';
import { createStaff, deleteStaff, patchStaff, type StaffPatch } from '../../ipc/operations';
import { ensureElevated } from '../../ipc/guarded';
import { useChange } from '../../shell/changes';
import { dropElevation } from '../../ipc/actor';
import { OperationError } from '../../ipc/errors';
import { Button } from '../../common/Button';
import { Dialog } from '../../common/Dialog';
import { ErrorLine } from '../../common/ErrorLine';
import { PhoneInput } from '../../common/PhoneInput';
import { PinInput } from '../../common/PinInput';
import { useBusyAction } from '../../common/useBusyAction';
import { Row, Switch } from './Settings';
import '../../common/sale/saleDialogs.css';

type Tab = 'datos' | 'acceso';
type Confirm = 'deactivate' | 'delete' | null;

export interface PersonDialogProps {
  member: Staff | null;
  pinRequired: boolean;
  onClose: () => void;
  onNotice: (text: string) => void;
}

interface Fields {
  primer: string;
  segundo: string;
  nombre: string;
  dni: string;
  telefono: string;
}

function fieldsOf(member: Staff | null): Fields {
  const { primer, segundo } = splitApellidos(member?.apellido);
  return { primer, segundo, nombre: member?.nombre ?? '', dni: member?.dni ?? '', telefono: formatPhone(member?.telefono) };
}

function isForbidden(e: unknown): boolean {
  return e instanceof OperationError && e.kind === 'ApiError' && e.status === 403;
}

export function PersonDialog({ member, pinRequired, onClose, onNotice }: PersonDialogProps) {
  const [record, setRecord] = useState<Staff | null>(member);
  const [fields, setFields] = useState<Fields>(() => fieldsOf(member));
  const [role, setRole] = useState<Role>(member?.role === 'optometra' ? 'optometra' : 'vendedor');
  const [pin, setPin] = useState('');
  const [tab, setTab] = useState<Tab>('datos');
  const [confirm, setConfirm] = useState<Confirm>(null);
  const busyAction = useBusyAction();
  const { busy, error, setError, isRunning } = busyAction;
  const create = useChange(createStaff, 'staff', { guard: 'owner' });
  const update = useChange(patchStaff, 'staff', { guard: 'owner' });
  const remove = useChange(deleteStaff, 'staff', { guard: 'owner' });

  const isNew = record === null;
  const isOwner = record?.role === 'dueno';
  const name = record ? fullName(record) : '';
  const valid = fields.nombre.trim() !== '' && (pin.length === 4 || (!isNew && pin.length === 0));
  const set = (key: keyof Fields) => (value: string) => setFields((f) => ({ ...f, [key]: value }));

  // Runs one change: busy while it runs; a cancelled PIN prompt is silent.
  const run = (work: () => Promise<void>, onCancel?: () => void) => busyAction.run(work, { silentCancel: true, onCancel });

  const save = () => {
    if (!valid) return;
    void run(async () => {
      const apellido = joinWords(fields.primer, fields.segundo);
      if (record) {
        const patch: StaffPatch = { nombre: fields.nombre, apellido, dni: fields.dni, telefono: fields.telefono };
        if (record.role !== 'dueno') patch.role = role;
        const withPin = pin.length === 4;
        if (withPin) patch.pin = pin;
        const updated = await update(record.id, patch);
        setRecord(updated);
        setFields(fieldsOf(updated));
        setPin('');
        onNotice(withPin ? 'Persona y PIN actualizados' : 'Persona actualizada');
      } else {
        await create({ nombre: fields.nombre, apellido, dni: fields.dni, telefono: fields.telefono, role, pin });
        onNotice('Persona creada');
        onClose();
      }
    });
  };

  // A refusal with 403 may mean the elevation ran out on the service's side: drop it
  // and try once more, which asks for the owner's PIN again.
  const setActive = (on: boolean) =>
    run(async () => {
      if (!record) return;
      const attempt = () => update(record.id, { activo: on ? 1 : 0 });
      let updated: Staff;
      try {
        updated = await attempt();
      } catch (e) {
        if (!isForbidden(e)) throw e;
        dropElevation();
        updated = await attempt();
      }
      setRecord(updated);
      setConfirm(null);
      onNotice(on ? 'Persona activada' : 'Persona desactivada');
    });

  const pressActive = () => {
    if (!record) return;
    if (record.activo === 1) {
      void run(async () => {
        await ensureElevated();
        setConfirm('deactivate');
      });
    } else {
      void setActive(true);
    }
  };

  const confirmDelete = () =>
    run(
      async () => {
        if (!record) return;
        await remove(record.id);
        onNotice('Persona eliminada');
        onClose();
      },
      () => setConfirm(null),
    );

  const onDatosKey = (e: KeyboardEvent) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    if (isNew && fields.nombre.trim() !== '' && pin.length !== 4) setTab('acceso');
    else save();
  };

  const title = confirm === 'deactivate' ? 'Desactivar persona' : confirm === 'delete' ? 'Eliminar persona' : record ? name : 'Nueva persona';

  return (
    <Dialog title={title} wide onClose={() => !isRunning() && onClose()} className="person-dialog">
      {confirm ? (
        <>
          <p className="confirm-text">
            {confirm === 'deactivate' ? (
              <>¿Desactivar a <strong>{name}</strong>? No podrá registrar ventas ni movimientos. Podrás reactivarla o eliminarla después.</>
            ) : (
              <>¿Eliminar a <strong>{name}</strong>? Dejará de aparecer en el equipo. El historial se conserva.</>
            )}
          </p>
          <ErrorLine message={error} />
          <div className="dialog-buttons">
            <Button variant="ghost" onClick={() => { if (isRunning()) return; setConfirm(null); setError(null); }}>Cancelar</Button>
            {confirm === 'deactivate' ? (
              <Button loading={busy} onClick={() => void setActive(false)}>Desactivar</Button>
            ) : (
              <Button variant="danger" loading={busy} onClick={() => void confirmDelete()}>Eliminar</Button>
            )}
          </div>
        </>
      ) : (
        <>
          <div className="step-tabs" role="tablist" aria-label="Ficha de la persona">
            {(['datos', 'acceso'] as const).map((t) => (
              <button
                key={t}
                type="button"
                role="tab"
                id={`person-tab-${t}`}
                aria-selected={tab === t}
                aria-controls="person-panel"
                className={tab === t ? 'step-tab is-selected' : 'step-tab'}
                onClick={() => setTab(t)}
              >
                {t === 'datos' ? 'Datos' : 'Acceso'}
              </button>
            ))}
          </div>
          <div role="tabpanel" id="person-panel" aria-labelledby={`person-tab-${tab}`} className="person-panel">
            {tab === 'datos' ? (
              <>
                <div className="field-row">
                  <div className="field">
                    <label htmlFor="person-primer">Primer apellido</label>
                    <input id="person-primer" type="text" autoFocus autoComplete="off" value={fields.primer} onChange={(e) => set('primer')(e.target.value)} onKeyDown={onDatosKey} />
                  </div>
                  <div className="field">
                    <label htmlFor="person-segundo">Segundo apellido</label>
                    <input id="person-segundo" type="text" autoComplete="off" value={fields.segundo} onChange={(e) => set('segundo')(e.target.value)} onKeyDown={onDatosKey} />
                  </div>
                </div>
                <div className="field">
                  <label htmlFor="person-nombre">Nombre</label>
                  <input id="person-nombre" type="text" autoComplete="off" value={fields.nombre} onChange={(e) => set('nombre')(e.target.value)} onKeyDown={onDatosKey} />
                </div>
                <div className="field">
                  <label htmlFor="person-dni">DNI</label>
                  <input id="person-dni" type="text" autoComplete="off" aria-describedby="person-dni-hint" value={fields.dni} onChange={(e) => set('dni')(e.target.value)} />
                  <span id="person-dni-hint" className="field-hint muted">DNI (8 dígitos) o carnet de extranjería</span>
                </div>
                <div className="field">
                  <label htmlFor="person-telefono">Teléfono</label>
                  <PhoneInput id="person-telefono" autoComplete="off" value={fields.telefono} onChange={set('telefono')} />
                </div>
              </>
            ) : (
              <>
                {pinRequired &&
                  (isOwner ? (
                    <div className="field">
                      <span className="field-label">Rol</span>
                      <span className="muted">Administrador</span>
                    </div>
                  ) : (
                    <fieldset className="field role-choice">
                      <legend className="field-label">Rol</legend>
                      <div className="mode-radios">
                        {(['vendedor', 'optometra'] as const).map((r) => (
                          <label key={r} className={role === r ? 'mode-radio is-checked' : 'mode-radio'}>
                            <input type="radio" name="person-role" value={r} checked={role === r} onChange={() => setRole(r)} />
                            {r === 'vendedor' ? 'Vendedor' : 'Optómetra'}
                          </label>
                        ))}
                      </div>
                    </fieldset>
                  ))}
                <div className="field">
                  <label htmlFor="person-pin" className="field-label">PIN</label>
                  <PinInput id="person-pin" value={pin} onChange={setPin} onSubmit={save} focusOnShow={isNew} />
                  <span className="field-hint muted">{isNew ? '4 dígitos' : 'Vacío para no cambiarlo'}</span>
                </div>
              </>
            )}
          </div>
          {record && !isOwner && (
            <div className="card settings-card">
              <Row title="Activo" description="Puede registrar ventas y movimientos">
                <Switch
                  checked={record.activo === 1}
                  label={`${record.activo === 1 ? 'Desactivar' : 'Activar'} ${name}`}
                  disabled={busy}
                  onChange={pressActive}
                />
              </Row>
            </div>
          )}
          <ErrorLine message={error} />
          <div className="dialog-buttons">
            {record && !isOwner && record.activo !== 1 && (
              <Button variant="danger" className="dialog-button-start" onClick={() => { setError(null); setConfirm('delete'); }}>
                Eliminar
              </Button>
            )}
            <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
            <Button loading={busy} disabled={!valid} onClick={save}>{isNew ? 'Crear' : 'Guardar'}</Button>
          </div>
        </>
      )}
    </Dialog>
  );
}
