// Every screen is loaded on first use, with one retry and the reload rule of
// lib/chunkReload.
import { lazy, type ComponentType } from 'react';
import { browserReloadDeps, loadWithRetry, type ReloadDeps } from '../lib/chunkReload';

export function lazyWithRetry<P extends object>(
  load: () => Promise<{ default: ComponentType<P> }>,
  deps: () => ReloadDeps = browserReloadDeps,
) {
  return lazy(() => loadWithRetry(load, deps()));
}
