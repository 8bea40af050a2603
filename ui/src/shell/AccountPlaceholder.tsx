// Stands in for an account page until it is built: an empty state under the
// layout's heading.
export function AccountPlaceholder() {
  return <p className="list-empty muted">Todavía no hay nada que mostrar aquí.</p>;
}
