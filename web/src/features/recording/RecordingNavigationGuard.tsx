// Mounted once inside the router: records which history entry is shown and
// wraps the router's navigator while mounted.
import { useContext, useLayoutEffect } from 'react';
import { UNSAFE_NavigationContext, useLocation } from 'react-router';
import { guardNavigator, historyIdx, setShownHistoryIdx, type GuardableNavigator } from './navigationGuard';

export function RecordingNavigationGuard() {
  const { navigator } = useContext(UNSAFE_NavigationContext);
  const location = useLocation();

  useLayoutEffect(() => guardNavigator(navigator as unknown as GuardableNavigator), [navigator]);
  useLayoutEffect(() => {
    setShownHistoryIdx(historyIdx(window.history.state));
  }, [location]);
  return null;
}
