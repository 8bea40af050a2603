// Loading and empty states of a list: during the first load the list is busy, has a
// loading text for assistive technology and shows skeleton rows; an empty list shows
// the screen's empty text. A later re-read keeps the rows.
import type { ReactNode } from 'react';
import { SkeletonRows, type SkeletonVariant } from './Skeleton';

export interface ListStateProps {
  loading: boolean;
  loadingText: string;
  empty: boolean;
  emptyText: ReactNode;
  skeleton?: SkeletonVariant;
  skeletonRows?: number;
  label?: string;
  children?: ReactNode;
}

export function ListState({ loading, loadingText, empty, emptyText, skeleton = 'plain', skeletonRows, label, children }: ListStateProps) {
  if (loading) {
    return (
      <div className="list" aria-busy="true" aria-label={label}>
        <span className="sr-only" role="status">{loadingText}</span>
        <SkeletonRows variant={skeleton} rows={skeletonRows} />
      </div>
    );
  }
  if (empty) return <p className="list-empty muted">{emptyText}</p>;
  return (
    <div className="list" aria-label={label}>
      {children}
    </div>
  );
}
