// A long list read a page at a time: each page asks the core for its own rows only (the
// next page starts where the rows already held end: after the last row's id where the
// list's order has a unique key, else at the number of rows held), so a list scrolled to
// its end has read each row once. A new search starts again at one page. The list's true
// total is the rows themselves while the first page is not full, else the core's count of
// the same search, asked only then (a short list costs one call).
import { keepPreviousData, useInfiniteQuery, useQuery, type QueryKey } from '@tanstack/react-query';

export interface PagedListOptions<T, P> {
  // The list's key (under its data group, so a change of that data reads it again).
  queryKey: QueryKey;
  // Rows asked for per page.
  page: number;
  // The rows of the page at `position` (undefined: the first page).
  fetchPage: (position: P | undefined) => Promise<T[]>;
  // Where the page after `held` starts (`held`: every row read so far, the last page last).
  nextPosition: (held: T[]) => P;
  // The true total of the search without its pages.
  countKey: QueryKey;
  count: () => Promise<number>;
}

export function usePagedList<T, P>(options: PagedListOptions<T, P>) {
  const { page } = options;
  const list = useInfiniteQuery({
    queryKey: options.queryKey,
    queryFn: ({ pageParam }) => options.fetchPage(pageParam as P | undefined),
    initialPageParam: undefined as P | undefined,
    getNextPageParam: (last: T[], pages: T[][]) => (last.length < page ? undefined : options.nextPosition(pages.flat())),
    placeholderData: keepPreviousData,
  });
  const pages = list.data?.pages ?? [];
  const rows = pages.flat();
  const firstFull = !list.isPlaceholderData && (pages[0]?.length ?? 0) >= page;
  const count = useQuery({
    queryKey: options.countKey,
    queryFn: options.count,
    enabled: firstFull,
    // Asked once per search, not again with each page: a change of the data makes it stale.
    staleTime: 30_000,
  });
  // While a new search is on its way the rows shown are the last search's, and so is
  // their number; a list whose last page came back short is whole.
  const total = !list.data ? null : list.isPlaceholderData || !list.hasNextPage ? rows.length : (count.data ?? null);
  const hasMore = !list.isPlaceholderData && list.hasNextPage && (total === null || total > rows.length);
  const more = () => {
    if (!list.isFetchingNextPage) void list.fetchNextPage();
  };
  return { list, rows, total, hasMore, more };
}
