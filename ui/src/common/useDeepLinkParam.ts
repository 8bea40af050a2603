// Opens a record named in the address (?item=, ?gafa=, ...). Whenever the parameter
// is present the record is read; when the read ends, unless the screen was left or
// the parameter changed meanwhile, the parameter is removed with a replace
// navigation (others stay) and the record is opened if one came back. A failed read
// only removes the parameter.
import { useEffect, useEffectEvent } from 'react';
import { useSearchParams } from 'react-router';

export function useDeepLinkParam<T>(param: string, read: (id: string) => Promise<T | null>, open: (record: T) => void): void {
  const [params, setParams] = useSearchParams();
  const value = params.get(param);
  // The latest `read` and `open` of the screen, without restarting the read.
  const readLatest = useEffectEvent((id: string) => read(id));
  const openLatest = useEffectEvent((record: T) => open(record));

  useEffect(() => {
    if (!value) return;
    let live = true;
    const finish = (record: T | null) => {
      if (!live) return;
      setParams(
        (prev) => {
          const next = new URLSearchParams(prev);
          next.delete(param);
          return next;
        },
        { replace: true },
      );
      if (record) openLatest(record);
    };
    readLatest(value).then(finish, () => finish(null));
    return () => {
      live = false;
    };
  }, [param, value, setParams]);
}
