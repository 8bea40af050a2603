// When a lab order is late: still at the laboratory (enviado, recibido) and its promised
// day (YYYY-MM-DD, a local day) is before today in the shop's local time. The core
// carries the same rule (domain/encargo_rules.h); both run domain/testdata/encargos.json.

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

// The local calendar day of the instant, YYYY-MM-DD.
export function localDay(now: Date): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function isEncargoPendiente(status: string): boolean {
  return status === 'enviado' || status === 'recibido';
}

export function isEncargoAtrasado(status: string, fechaPrometida: string | null | undefined, now: Date = new Date()): boolean {
  if (!isEncargoPendiente(status) || !fechaPrometida) return false;
  return fechaPrometida < localDay(now);
}
