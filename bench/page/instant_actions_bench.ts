// Building the instant actions for the typical queries, timed inside the web view's own engine.
// page_bench.sh bundles this file and runs it in the launcher's page through WebKitWebDriver.
import { getInstantClientActions } from '../../ui/src/actions/instantActions';
import type { SnippetItem } from '../../ui/src/backend';

const QUERIES = [
  '',
  '123',
  'now',
  '1700000000',
  '1700000000000',
  '2026-12-25',
  'uuid',
  'json [1,2]',
  'case hello world',
  'b64 hello',
  'url a b',
  'count a b c',
  'lorem 2',
  '!',
  'lock',
  'turn off',
  'www.example.com',
  'HTTPS://example.com/a',
  'kill x',
  'report',
];

const snippets: SnippetItem[] = [
  { id: '1', title: 'My Email', trigger: '!email', content: 'me@example.com', created_at: 1 },
  { id: '2', title: 'Meeting link', trigger: '!meet', content: 'https://meet.example.com/abc', created_at: 2 },
];

const nothing = () => {};
const build = (query: string) => getInstantClientActions(query, snippets, nothing, nothing, nothing);

function quantile(values: number[], fraction: number): number {
  const ordered = [...values].sort((a, b) => a - b);
  return ordered[Math.min(ordered.length - 1, Math.round(fraction * (ordered.length - 1)))];
}

// The page's clock may be coarse (1 ms), so each sample is the mean of a batch of builds.
(globalThis as Record<string, unknown>).__instantActionsBench = (samples: number, batch: number) => {
  const results: Record<string, { median_ms: number; p95_ms: number; actions: number }> = {};
  for (const query of QUERIES) {
    for (let i = 0; i < 200; i++) build(query);
    const means: number[] = [];
    for (let s = 0; s < samples; s++) {
      const start = performance.now();
      for (let i = 0; i < batch; i++) build(query);
      means.push((performance.now() - start) / batch);
    }
    results[query] = { median_ms: quantile(means, 0.5), p95_ms: quantile(means, 0.95), actions: build(query).length };
  }
  return results;
};
