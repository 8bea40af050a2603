// The page's changes. A change is one mutation hook: it runs its operations as the
// acting member (runAsActor: one PIN prompt covers every call inside), or as the owner
// through the elevation, and, when it succeeds, marks its group of the data cache for
// reading again. Screens and dialogs report what a change did; none of them
// invalidates the cache by hand.
import { useCallback, useRef } from 'react';
import { useMutation, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { newActionId } from '../ipc/actionKey';
import { isOp, type Op } from '../ipc/operations';
import { ensureElevated, runAsActor, type RunOptions } from '../ipc/guarded';
import { queryKeys } from './queryKeys';
import { invalidateDataLists, refreshShop } from './queryClient';
import { useSucursal } from './SucursalProvider';

// What a change makes stale: every data list (stock, sales, patients, catalog, lab
// orders), the shop itself (óptica, branches), the staff lists, or only the lab
// orders (advancing one changes nothing else), or only the cash closes.
export type InvalidationGroup = 'dataLists' | 'shop' | 'staff' | 'encargos' | 'caja';

export async function invalidateGroup(client: QueryClient, group: InvalidationGroup, opticaId: string | null): Promise<void> {
  if (group === 'dataLists') await invalidateDataLists(client);
  else if (group === 'shop') await refreshShop(client);
  else if (group === 'staff') await client.invalidateQueries({ queryKey: queryKeys.staff(opticaId) });
  else if (group === 'caja') await client.invalidateQueries({ queryKey: ['optica', 'caja'] });
  else await client.invalidateQueries({ queryKey: ['optica', 'encargos'] });
}

export interface ChangeOptions extends RunOptions {
  // Who the change runs as: the acting member (the default); the owner, through the
  // elevation (the account pages); or nobody in particular (the owner's first PIN,
  // stored before any PIN is asked).
  guard?: 'actor' | 'owner' | 'none';
  // Resolve only once the group was read again (a list that must show the change
  // before the screen marks it).
  waitForLists?: boolean;
}

// The change `work` as a function: it resolves with the work's result once the work
// is done; the lists are read again in the background (a dialog closes at once, not
// after the refetch) unless told to wait. Errors, "Cancelado" included, reach the
// caller.
// `work` is one operation, sent as the change's action, or a function handed the
// action's id first, which passes it to every operation it calls (`createGafa.as(action)`):
// the id goes with each call, so two changes running at once keep their own keys.
export function useChange<A extends unknown[], R>(work: Op<A, R>, group: InvalidationGroup, options?: ChangeOptions): (...args: A) => Promise<R>;
export function useChange<A extends unknown[], R>(
  work: (action: string, ...args: A) => Promise<R>,
  group: InvalidationGroup,
  options?: ChangeOptions,
): (...args: A) => Promise<R>;
export function useChange<A extends unknown[], R>(
  work: Op<A, R> | ((action: string, ...args: A) => Promise<R>),
  group: InvalidationGroup,
  options: ChangeOptions = {},
): (...args: A) => Promise<R> {
  const client = useQueryClient();
  const { opticaId } = useSucursal();
  const { waitForLists, guard = 'actor', ...run } = options;
  // One action id until the change succeeds: pressing again after a failure repeats
  // the same action (see ipc/actionKey.ts).
  const actionId = useRef<string | null>(null);
  const { mutateAsync } = useMutation({
    mutationFn: async (args: A) => {
      const action = (actionId.current ??= newActionId());
      const act = () => (isOp(work) ? (work as Op<A, R>).as(action)(...args) : (work as (action: string, ...args: A) => Promise<R>)(action, ...args));
      if (guard === 'actor') return runAsActor(act, run);
      if (guard === 'owner') await ensureElevated();
      return act();
    },
    onSuccess: () => {
      actionId.current = null;
      const reading = invalidateGroup(client, group, opticaId);
      return waitForLists ? reading : undefined;
    },
  });
  return useCallback((...args: A) => mutateAsync(args), [mutateAsync]);
}
