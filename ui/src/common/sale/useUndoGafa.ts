// Undoing a whole sale, from the sales list's detail dialog or a patient's sale card:
// owner-only, so with PINs required the owner's PIN is asked; afterwards every data
// list is read again (the frame's stock, the sales, the patient's sales).
import { undoGafa } from '../../ipc/operations';
import { useChange } from '../../shell/changes';

export const VENTA_DESHECHA = 'Venta deshecha · stock restaurado';

export function useUndoGafa(): (gafaId: string) => Promise<void> {
  const undo = useChange(undoGafa, 'dataLists', { ownerOnly: true });
  return async (gafaId: string) => {
    await undo(gafaId);
  };
}
