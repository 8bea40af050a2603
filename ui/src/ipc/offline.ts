// The offline indicator: true while the remote backend answers from its cache. The
// core reports it on every answer; the shell's banner follows it.
import { onAnswer } from './transport';

let offline = false;
const listeners = new Set<(value: boolean) => void>();

export function isOffline(): boolean {
  return offline;
}

export function setOffline(value: boolean): void {
  if (value === offline) return;
  offline = value;
  for (const l of listeners) l(value);
}

export function onOfflineChange(listener: (value: boolean) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function followAnswerFlags(): () => void {
  return onAnswer((answer) => {
    if (typeof answer.offline === 'boolean') setOffline(answer.offline);
  });
}
