// Loading, failure and empty states of a list: during the first load the list is busy,
// has a loading text for assistive technology and shows skeleton rows; a first read that
// failed shows its message and "Reintentar" (never the empty text: the list is unknown,
// not empty); an empty list shows the screen's empty text. A later re-read keeps the
// rows, also when it fails.
import type { ReactNode } from 'react';
import { RotateCw } from 'lucide-react';
import { errorMessage } from '../ipc/errors';
import { Button } from './Button';
import { SkeletonRows, type SkeletonVariant } from './Skeleton';

export const REINTENTAR = 'Reintentar';

export interface FailedRead {
  error: unknown;
  retry: () => void;
}

// The failure to show for a list's query: only while it has no rows to keep.
export function failedRead(query: { isError: boolean; data: unknown; error: unknown; refetch: () => unknown }): FailedRead | null {
  if (!query.isError || query.data !== undefined) return null;
  return { error: query.error, retry: () => void query.refetch() };
}

export interface ListStateProps {
  loading: boolean;
  loadingText: string;
  failed?: FailedRead | null;
  empty: boolean;
  emptyText: ReactNode;
  skeleton?: SkeletonVariant;
  skeletonRows?: number;
  label?: string;
  children?: ReactNode;
}

export function ListState({ loading, loadingText, failed, empty, emptyText, skeleton = 'plain', skeletonRows, label, children }: ListStateProps) {
  if (loading) {
    return (
      <div className="list" aria-busy="true" aria-label={label}>
        <span className="sr-only" role="status">{loadingText}</span>
        <SkeletonRows variant={skeleton} rows={skeletonRows} />
      </div>
    );
  }
  if (failed) {
    return (
      <div className="list-failed">
        <p className="error-line" role="alert">
          {errorMessage(failed.error)}
        </p>
        <Button variant="ghost" onClick={failed.retry}>
          <RotateCw size={16} aria-hidden="true" />
          {REINTENTAR}
        </Button>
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
