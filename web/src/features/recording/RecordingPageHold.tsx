// Keeps a recording page on screen while a route gate (sign-in, loading,
// maintenance, second factor) would replace it: the page stays mounted until
// the capture ends, rendered with the sign-in value it last saw; signed out,
// it is made inert under a cover whose button releases the hold.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useCaptureActive } from './captureGuard';
import { SignedOutCover } from './SignedOutCover';

interface Props<S> {
  /** What the guard would show instead of the page; null when the page may show. */
  gate: ReactNode | null;
  /** Loading finished and there is no user. */
  signedOut: boolean;
  /** The current sign-in value, handed to the page. */
  signIn: S;
  children: (signIn: S) => ReactNode;
}

export function RecordingPageHold<S>({ gate, signedOut, signIn, children }: Props<S>) {
  const captureActive = useCaptureActive();
  const lastSeen = useRef(signIn);
  const wasShown = useRef(false);
  const [released, setReleased] = useState(false);
  const wrapper = useRef<HTMLDivElement>(null);

  const gated = gate !== null && gate !== undefined && gate !== false;
  if (!gated) lastSeen.current = signIn;
  const held = gated && captureActive && wasShown.current && !released;
  const pageShown = !gated || held;

  useEffect(() => {
    wasShown.current = pageShown;
  });
  useEffect(() => {
    if (released && !gated) setReleased(false);
  }, [released, gated]);
  useEffect(() => {
    const el = wrapper.current;
    if (!el) return;
    if (held && signedOut) el.setAttribute('inert', '');
    else el.removeAttribute('inert');
  }, [held, signedOut]);

  return (
    <>
      {pageShown && (
        <div ref={wrapper} className="contents" aria-hidden={held && signedOut ? true : undefined}>
          {children(held ? lastSeen.current : signIn)}
        </div>
      )}
      {!pageShown && gate}
      {held && signedOut && <SignedOutCover onStop={() => setReleased(true)} />}
    </>
  );
}
