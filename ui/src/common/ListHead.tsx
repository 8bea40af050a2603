import type { ReactNode } from 'react';

// A header line over a list; "Acciones" is for assistive technology only.
export function ListHead({ label, columns }: { label: ReactNode; columns?: ReactNode }) {
  return (
    <div className="list-head">
      <span className="list-head-label">{label}</span>
      {columns}
      <span className="sr-only">Acciones</span>
    </div>
  );
}
