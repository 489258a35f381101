// Merges items that arrived oldest first into a newest-first list of at most `limit` items.
export function mergeNewestFirst<T>(current: T[], incoming: T[], limit: number): T[] {
  if (limit <= 0) return [];
  if (incoming.length === 0) return current;
  const newest = incoming.slice(-limit).reverse();
  if (newest.length >= limit) return newest;
  return newest.concat(current.slice(0, limit - newest.length));
}
