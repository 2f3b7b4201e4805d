// Product analytics: this build has no analytics key, so tracking does
// nothing; only the user's opt-out is kept ("analytics_opt_out_v1").
export const ANALYTICS_OPT_OUT_KEY = 'analytics_opt_out_v1';

export function initAnalytics(): void {}
export function trackEvent(_event: string, _properties?: Record<string, unknown>): void {}
export function identifyUser(_userId: string, _traits?: Record<string, unknown>): void {}
export function resetAnalytics(): void {}

export function isAnalyticsOptedOut(): boolean {
  try {
    return window.localStorage.getItem(ANALYTICS_OPT_OUT_KEY) === 'true';
  } catch {
    return false;
  }
}

export function setAnalyticsOptOut(optOut: boolean): void {
  try {
    window.localStorage.setItem(ANALYTICS_OPT_OUT_KEY, optOut ? 'true' : 'false');
  } catch {
    /* storage unavailable */
  }
}
