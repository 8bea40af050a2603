// The small glasses mark (cards, brand button) and the loading picture's drawing.
export function GlassesMark({ size = 28 }: { size?: number }) {
  return (
    <span className="glasses-mark" style={{ width: size, height: size }} aria-hidden="true">
      <svg width={size * 0.62} height={size * 0.62} viewBox="0 0 52 52" fill="none" stroke="currentColor" strokeWidth="3.2" strokeLinecap="round" strokeLinejoin="round">
        <circle cx="15" cy="29" r="9" />
        <circle cx="37" cy="29" r="9" />
        <path d="M24 28c1.2-1.6 2.8-1.6 4 0M6 27 3.5 19M46 27l2.5-8" />
      </svg>
    </span>
  );
}

export function GlassesDrawing() {
  return (
    <svg width="52" height="52" viewBox="0 0 52 52" fill="none" stroke="currentColor" strokeWidth="2.4" strokeLinecap="round" strokeLinejoin="round">
      <circle className="lens" cx="15" cy="29" r="9" />
      <circle className="lens lens-right" cx="37" cy="29" r="9" />
      <path d="M24 28c1.2-1.6 2.8-1.6 4 0M6 27 3.5 19M46 27l2.5-8" />
    </svg>
  );
}
