// The page-wide data cache and its two invalidation groups.
import { QueryClient } from '@tanstack/react-query';
import { dataListPrefixes, shopPrefixes, type QueryKey } from './queryKeys';

export const FRESH_MS = 30_000;
export const UNUSED_KEPT_MS = 300_000;

// 1000 ms doubled per retry, at most 30000 ms: waits of 1, 2 and 4 s.
export function retryDelay(failureCount: number): number {
  return Math.min(1000 * 2 ** failureCount, 30_000);
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: FRESH_MS,
        gcTime: UNUSED_KEPT_MS,
        retry: 3,
        retryDelay: (attempt) => retryDelay(attempt),
        refetchOnWindowFocus: true,
        refetchOnReconnect: true,
      },
      mutations: { retry: 0 },
    },
  });
}

async function invalidateAll(client: QueryClient, prefixes: QueryKey[]): Promise<void> {
  await Promise.all(prefixes.map((queryKey) => client.invalidateQueries({ queryKey })));
}

export function invalidateDataLists(client: QueryClient): Promise<void> {
  return invalidateAll(client, dataListPrefixes());
}

export function refreshShop(client: QueryClient): Promise<void> {
  return invalidateAll(client, shopPrefixes());
}
