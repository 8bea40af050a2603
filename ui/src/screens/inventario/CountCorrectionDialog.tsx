// "Corregir stock": what is on the shelf now for one item. Saving posts the count; the
// core turns the difference into an adjustment movement. A refused or failed save
// keeps the dialog open with the core's message.
import { useEffect, useRef, useState } from 'react';
import type { Item } from '../../domain/records';
import { itemDisplayName } from '../../domain/itemDisplay';
import { postInventarioAjustes } from '../../ipc/operations';
import { useChange } from '../../shell/changes';
import { Dialog } from '../../common/Dialog';
import { Button } from '../../common/Button';
import { ErrorLine } from '../../common/ErrorLine';
import { useBusyAction } from '../../common/useBusyAction';
import { ItemRow } from '../../common/ItemRow';
import { NumberInput } from '../../common/NumberInput';
import { countNotice, signed } from './countRules';

export function CountCorrectionDialog({ item, onClose, onSaved }: { item: Item; onClose: () => void; onSaved: (notice: string) => void }) {
  const current = item.stock_actual ?? 0;
  const [counted, setCounted] = useState(Math.max(0, current));
  const { busy, error, setError, run, isRunning } = useBusyAction();
  const input = useRef<HTMLInputElement>(null);
  const diff = counted - current;

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  const adjust = useChange(postInventarioAjustes, 'dataLists');

  const save = async () => {
    if (diff === 0) return;
    await run(async () => {
      const n = await adjust([{ itemId: item.id, counted }]);
      onSaved(countNotice(n, itemDisplayName(item.plantilla, item.nombre, item.attrs)));
    });
  };

  return (
    <Dialog title="Corregir stock" onClose={() => !isRunning() && onClose()} className="count-dialog">
      <ItemRow item={item} showStock />
      <div className="count-fields">
        <div className="field">
          <label htmlFor="hay-ahora">Hay ahora</label>
          <NumberInput
            ref={input}
            id="hay-ahora"
            min={0}
            step={1}
            value={counted}
            onChange={(n) => {
              setCounted(Math.max(0, n));
              setError(null);
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                void save();
              }
            }}
          />
        </div>
        <p className={diff === 0 ? 'count-diff muted' : diff > 0 ? 'count-diff is-up' : 'count-diff is-down'} aria-live="polite">
          <span className="count-diff-label">Diferencia</span>
          <span className="count-diff-value">{signed(diff)}</span>
        </p>
      </div>
      <ErrorLine message={error} />
      <div className="dialog-buttons">
        <Button variant="ghost" onClick={() => !isRunning() && onClose()}>Cancelar</Button>
        <Button loading={busy} disabled={diff === 0} onClick={save}>Guardar</Button>
      </div>
    </Dialog>
  );
}
