// The page's zoom: a factor of the root element from 0.5 to 2 in steps of 0.1,
// 1 at every start. Steps are rounded to one decimal before clamping, so that
// repeated presses land on exact tenths (five presses out from 1 reach 0.5).
export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 2;
export const ZOOM_STEP = 0.1;

export type ZoomAction = 'zoom-in' | 'zoom-out' | 'zoom-actual';

export function nextZoom(current: number, action: ZoomAction): number {
  if (action === 'zoom-actual') return 1;
  const stepped = Math.round((current + (action === 'zoom-in' ? ZOOM_STEP : -ZOOM_STEP)) * 10) / 10;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, stepped));
}

/** The factor the root element carries (also kept as data-page-zoom, which every engine reads back). */
export function currentZoom(root: HTMLElement = document.documentElement): number {
  const value = Number.parseFloat(root.dataset.pageZoom ?? root.style.getPropertyValue('zoom'));
  return Number.isFinite(value) && value > 0 ? value : 1;
}

export function applyZoom(action: ZoomAction, root: HTMLElement = document.documentElement): number {
  const next = nextZoom(currentZoom(root), action);
  root.style.setProperty('zoom', String(next));
  root.dataset.pageZoom = String(next);
  return next;
}
