// The layout of the screens shown before the application: a centred card with the
// glasses mark, a heading and a lead.
import type { ReactNode } from 'react';
import { GlassesMark } from './GlassesMark';

export function FullWindowCard({ title, lead, children }: { title: string; lead: ReactNode; children?: ReactNode }) {
  return (
    <main className="fw-page">
      <section className="fw-card" aria-labelledby="fw-title">
        <GlassesMark size={36} />
        <h1 id="fw-title" className="fw-title">{title}</h1>
        <p className="fw-lead">{lead}</p>
        {children}
      </section>
    </main>
  );
}
