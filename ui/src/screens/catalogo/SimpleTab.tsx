// The pattern the catalog's categories, brands and suppliers share: the whole list
// read once and filtered as the person types, a row per record with edit and delete,
// an editor dialog and a deletion confirmation. Each tab gives its texts, its filter
// and its editor.
import { useState, type KeyboardEvent, type ReactNode } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { Plus } from 'lucide-react';
import { useChange } from '../../shell/changes';
import { Button } from '../../common/Button';
import { DeleteButton, EditButton, RefreshButton } from '../../common/IconButtons';
import { ListHead } from '../../common/ListHead';
import { ListState, failedRead } from '../../common/ListState';
import { SearchBox } from '../../common/SearchBox';
import { ConfirmDeleteDialog } from '../../common/ConfirmDeleteDialog';
import type { SkeletonVariant } from '../../common/Skeleton';

export interface SimpleRecord {
  id: string;
  nombre: string;
}

export interface SimpleTabTexts {
  search: string;
  newButton: string;
  column: string;
  loading: string;
  skeleton: SkeletonVariant;
  none: string;
  deleteTitle: string;
  consequence: string;
  deleted: string;
}

export interface EditorProps<T> {
  record: T | null;
  onClose: () => void;
  onSaved: (notice: string) => void;
}

export function SimpleTab<T extends SimpleRecord>({ texts, query, matches, detail, Editor, remove, deleteBlocked, notify }: {
  texts: SimpleTabTexts;
  query: UseQueryResult<T[]>;
  matches: (record: T, text: string) => boolean;
  detail?: (record: T) => string;
  Editor: (props: EditorProps<T>) => ReactNode;
  // Deletes the record as the user action `action` (shell/changes.ts).
  remove: (record: T, action: string) => Promise<unknown>;
  // A tooltip when the record may not be deleted; the button is then disabled.
  deleteBlocked?: (record: T) => string | null;
  notify: (text: string) => void;
}) {
  const removeRecord = useChange((action: string, record: T) => remove(record, action), 'dataLists');
  const [text, setText] = useState('');
  const [editing, setEditing] = useState<{ record: T | null; serial: number } | null>(null);
  const [deleting, setDeleting] = useState<T | null>(null);
  const all = query.data ?? [];
  const rows = all.filter((r) => matches(r, text));

  const edit = (record: T | null) => setEditing((prev) => ({ record, serial: (prev?.serial ?? 0) + 1 }));
  const onRowKey = (record: T) => (e: KeyboardEvent) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      edit(record);
    }
  };

  return (
    <div className="catalog-tab">
      <div className="search-bar">
        <SearchBox value={text} onChange={setText} placeholder={texts.search} label={texts.search} autoFocus />
        <RefreshButton onRefresh={() => query.refetch()} fetching={query.isFetching && !query.isPending} />
        <Button onClick={() => edit(null)}>
          <Plus size={16} aria-hidden="true" />
          {texts.newButton}
        </Button>
      </div>
      <div className="catalog-list">
        <ListHead label={texts.column} />
        <ListState
          loading={query.isPending}
          loadingText={texts.loading}
          failed={failedRead(query)}
          empty={rows.length === 0}
          emptyText={all.length === 0 ? texts.none : 'Sin resultados.'}
          skeleton={texts.skeleton}
          skeletonRows={6}
          label={texts.column}
        >
          {rows.map((r) => {
            const blocked = deleteBlocked?.(r) ?? null;
            const line = detail?.(r) ?? '';
            const selected = editing?.record?.id === r.id;
            return (
              <div
                key={r.id}
                className={['item-row', 'is-selectable', selected ? 'is-selected' : ''].filter(Boolean).join(' ')}
                role="button"
                tabIndex={0}
                aria-pressed={selected}
                onClick={() => edit(r)}
                onKeyDown={onRowKey(r)}
              >
                <div className="item-row-main">
                  <span className="item-row-name">{r.nombre}</span>
                  {line && <span className="item-row-detail">{line}</span>}
                </div>
                <div className="item-row-actions" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
                  <EditButton label={`Editar ${r.nombre}`} onClick={() => edit(r)} />
                  <DeleteButton label={`Eliminar ${r.nombre}`} disabled={!!blocked} title={blocked ?? undefined} onClick={() => setDeleting(r)} />
                </div>
              </div>
            );
          })}
        </ListState>
      </div>

      {editing && (
        <Editor
          key={editing.serial}
          record={editing.record}
          onClose={() => setEditing(null)}
          onSaved={(notice) => {
            notify(notice);
            setEditing(null);
          }}
        />
      )}
      {deleting && (
        <ConfirmDeleteDialog
          title={texts.deleteTitle}
          name={deleting.nombre}
          consequence={texts.consequence}
          remove={() => removeRecord(deleting)}
          onClose={() => setDeleting(null)}
          onDeleted={() => {
            notify(`${texts.deleted}${deleting.nombre}`);
            setDeleting(null);
          }}
        />
      )}
    </div>
  );
}
