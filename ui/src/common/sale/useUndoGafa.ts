// Undoing a whole sale, from the sales list's detail dialog or a patient's sale card:
// owner-only, so with PINs required the owner's PIN is asked; afterwards every data
// list is read again (the frame's stock, the sales, the patient's sales).
import { useCallback } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { runAsActor } from '../../ipc/guarded';
import { undoGafa } from '../../ipc/operations';
import { invalidateDataLists } from '../../shell/queryClient';

export const VENTA_DESHECHA = 'Venta deshecha · stock restaurado';

export function useUndoGafa(): (gafaId: string) => Promise<void> {
  const client = useQueryClient();
  return useCallback(
    async (gafaId: string) => {
      await runAsActor(() => undoGafa(gafaId), { ownerOnly: true });
      void invalidateDataLists(client);
    },
    [client],
  );
}
