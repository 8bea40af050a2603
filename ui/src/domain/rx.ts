// Prescriptions as the shop writes them: "+1.25", "OD … · OI …".
import type { Rx, RxEye } from './records';

export function formatDiopter(x: unknown): string {
  const n = typeof x === 'number' && Number.isFinite(x) ? x : 0;
  return (n > 0 ? '+' : '') + n.toFixed(2);
}

export function defaultRx(): Rx {
  return { od: { esfera: 0, cilindro: 0, eje: 0, adicion: 0 }, oi: { esfera: 0, cilindro: 0, eje: 0, adicion: 0 } };
}

export function isRxEyeZero(eye: RxEye): boolean {
  return eye.esfera === 0 && eye.cilindro === 0 && eye.eje === 0 && eye.adicion === 0;
}

export function isRxEmpty(rx: Rx | null | undefined): boolean {
  if (!rx || !rx.od || !rx.oi) return true;
  return isRxEyeZero(rx.od) && isRxEyeZero(rx.oi);
}

export function formatRxEye(eye: RxEye): string {
  const parts = [formatDiopter(eye.esfera)];
  if (eye.cilindro !== 0) parts.push(`${formatDiopter(eye.cilindro)} x ${String(eye.eje)}°`);
  if (eye.adicion !== 0) parts.push(`Add ${formatDiopter(eye.adicion)}`);
  return parts.join(' · ');
}

export function formatRx(rx: Rx): string {
  return `OD ${formatRxEye(rx.od)} · OI ${formatRxEye(rx.oi)}`;
}
