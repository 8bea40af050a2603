// The dialog behind the staff prompt: who is acting and, when asked, their PIN. It
// does not check the PIN; the core does on the guarded call or on `elevate`.
import { useRef, useState } from 'react';
import type { Staff } from '../domain/records';
import { fullName } from '../domain/names';
import { roleLabel } from '../domain/vocabulary';
import { Dialog } from '../common/Dialog';
import { Button } from '../common/Button';
import { ErrorLine } from '../common/ErrorLine';
import { PinInput } from '../common/PinInput';
import { RoleIcon } from '../common/RoleIcon';
import type { StaffPromptAnswer, StaffPromptRequest } from '../ipc/guarded';

export interface ActorPromptProps {
  request: StaffPromptRequest;
  staff: Staff[];
  currentId: string | null;
  onConfirm: (answer: StaffPromptAnswer) => void;
  onCancel: () => void;
}

export function ActorPrompt({ request, staff, currentId, onConfirm, onCancel }: ActorPromptProps) {
  const people = request.ownerOnly ? staff.filter((s) => s.role === 'dueno') : staff;
  // The person picked here; until then the current member when he is among the
  // people, else the first (known from the first render, so a PIN typed at once
  // already has someone to go with).
  const [picked, setPicked] = useState<string | null>(null);
  const selected = picked ?? people.find((p) => p.id === currentId)?.id ?? people[0]?.id ?? null;
  const [pin, setPin] = useState('');
  const [error, setError] = useState<string | null>(null);
  const done = useRef(false);
  const pinRef = useRef<HTMLInputElement | null>(null);

  const confirm = (who: string | null, typed: string) => {
    if (done.current) return;
    if (!who) {
      setError('Elige una persona');
      return;
    }
    if (request.askPin && !/^\d{4}$/.test(typed)) {
      setError('PIN de 4 dígitos');
      pinRef.current?.focus();
      return;
    }
    done.current = true;
    onConfirm({ staffId: who, pin: request.askPin ? typed : '' });
  };

  const cancel = () => {
    if (done.current) return;
    done.current = true;
    onCancel();
  };

  const choose = (id: string) => {
    setPicked(id);
    if (!request.askPin) confirm(id, '');
    else requestAnimationFrame(() => pinRef.current?.focus());
  };

  const pinned = request.askPin;
  return (
    <Dialog title={request.title} onClose={cancel} className={pinned ? 'actor-prompt with-pin' : 'actor-prompt'}>
      {people.length === 0 ? (
        <p className="muted">No hay personal activo. El dueño debe crear personas en Cuenta.</p>
      ) : (
        <>
          <span className="field-label" id="actor-prompt-people">{pinned ? 'Persona' : 'Quién usa'}</span>
          <div className="person-list" role="radiogroup" aria-labelledby="actor-prompt-people">
            {people.map((p) => {
              const owner = pinned && p.role === 'dueno';
              return (
                <button
                  key={p.id}
                  type="button"
                  role="radio"
                  aria-checked={selected === p.id}
                  className={['person-btn', selected === p.id ? 'is-selected' : '', owner ? 'is-owner' : ''].filter(Boolean).join(' ')}
                  onClick={() => choose(p.id)}
                >
                  {pinned && <RoleIcon role={p.role} />}
                  <span className="person-name">{fullName(p)}</span>
                  {pinned && <span className="person-role">{roleLabel(p.role)}</span>}
                </button>
              );
            })}
          </div>
          {pinned && (
            <div className="field">
              <label className="field-label" htmlFor="actor-prompt-pin">PIN</label>
              <PinInput
                id="actor-prompt-pin"
                ref={pinRef}
                value={pin}
                invalid={!!error}
                focusOnShow
                onChange={(v) => {
                  setPin(v);
                  setError(null);
                }}
                onSubmit={() => confirm(selected, pin)}
                onComplete={(full) => confirm(selected, full)}
              />
            </div>
          )}
        </>
      )}
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={cancel}>
          Cancelar
        </Button>
        {pinned && people.length > 0 && (
          <Button onClick={() => confirm(selected, pin)} disabled={!selected || pin.length !== 4}>
            Confirmar
          </Button>
        )}
      </div>
    </Dialog>
  );
}
