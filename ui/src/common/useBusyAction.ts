import { useCallback, useRef, useState } from 'react';
import { errorMessage, isCancelled } from '../ipc/errors';

export interface BusyActionOptions {
  // A PIN prompt the person closed is no failure: no error line, only `onCancel`.
  silentCancel?: boolean;
  onCancel?: () => void;
  // How a failure reads on the error line (the bare message unless told).
  describe?: (error: unknown) => string;
}

// One guarded action of a dialog or form: `run` ignores a second press while the first
// is still running (the ref answers at once, before React re-renders), clears the error
// line, shows `busy` meanwhile and puts a failure on the error line. What follows a
// success belongs inside the action, so its own failure is shown as well.
// `isRunning` lets a dialog refuse to close in the middle of the action.
export function useBusyAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);

  const run = useCallback(async (action: () => Promise<unknown>, options: BusyActionOptions = {}) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await action();
    } catch (e) {
      if (options.silentCancel && isCancelled(e)) options.onCancel?.();
      else setError((options.describe ?? errorMessage)(e));
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);

  const isRunning = useCallback(() => running.current, []);

  return { busy, error, setError, run, isRunning };
}
