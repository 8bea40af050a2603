// Reads a deep-link parameter only once the shop knows its member and its branch. The
// shell rebuilds the main area when the óptica or the branch becomes known (the óptica
// may come with the member's answer), and a record opened before that would be lost
// together with its (already removed) parameter.
import { useSucursal } from '../../shell/SucursalProvider';
import { useDeepLinkParam } from '../useDeepLinkParam';

function Reader<T>({ param, read, open }: { param: string; read: (id: string) => Promise<T | null>; open: (record: T) => void }) {
  useDeepLinkParam(param, read, open);
  return null;
}

export function DeepLink<T>(props: { param: string; read: (id: string) => Promise<T | null>; open: (record: T) => void }) {
  const { me, branchSettled } = useSucursal();
  // Not before the branch list arrived: an empty list while it loads is not "no branch".
  return me && branchSettled ? <Reader {...props} /> : null;
}
