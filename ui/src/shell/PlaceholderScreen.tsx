// Stands in for a working screen until it is built: its title and an empty state.
export function PlaceholderScreen({ title }: { title: string }) {
  return (
    <section className="screen" aria-labelledby="screen-title">
      <div className="screen-head">
        <h1 id="screen-title">{title}</h1>
      </div>
      <p className="list-empty muted">Todavía no hay nada que mostrar aquí.</p>
    </section>
  );
}
