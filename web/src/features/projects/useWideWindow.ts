// Whether the window is at least 768 px wide, following resizes: wide windows
// show a meeting's preview beside the list instead of opening it.
import { useEffect, useState } from 'react';

const QUERY = '(min-width: 768px)';
const matches = () => typeof window.matchMedia === 'function' && window.matchMedia(QUERY).matches;

export function useWideWindow(): boolean {
  const [wide, setWide] = useState(matches);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(QUERY);
    const update = () => setWide(query.matches);
    query.addEventListener('change', update);
    return () => query.removeEventListener('change', update);
  }, []);
  return wide;
}
