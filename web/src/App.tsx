// A minimal start page that exercises the bridge: it asks the core for its
// version and platform, and lists the app-wide events that arrive.
import { useEffect, useState } from 'react';
import { appVersion, CommandError, decode, invoke, isShell, listen, type UnlistenFn } from './bridge';

interface Received {
  event: string;
  payload: string;
}

const EVENTS = ['menu-action', 'deep-link-received', 'upload:stats'];

export function App() {
  const [version, setVersion] = useState<string>('…');
  const [status, setStatus] = useState<string>('…');
  const [events, setEvents] = useState<Received[]>([]);

  useEffect(() => {
    if (!isShell()) {
      setStatus('not running in the desktop shell');
      return;
    }
    appVersion().then(setVersion, (e: unknown) => setVersion(String(e)));
    invoke('get_status', {}, decode.string).then(setStatus, (e: unknown) =>
      setStatus(e instanceof CommandError ? e.message : String(e)),
    );
    const stops: Promise<UnlistenFn>[] = EVENTS.map((name) =>
      listen(name, (v) => v, (e) => setEvents((old) => [...old, { event: e.event, payload: JSON.stringify(e.payload) }])),
    );
    return () => stops.forEach((p) => void p.then((stop) => stop()));
  }, []);

  return (
    <main style={{ fontFamily: 'system-ui, sans-serif', padding: 24 }}>
      <h1>Quorvel</h1>
      <p data-testid="version">Version {version}</p>
      <p data-testid="status">Recorder: {status}</p>
      <ul data-testid="events">
        {events.map((e, i) => (
          <li key={i}>
            {e.event}: {e.payload}
          </li>
        ))}
      </ul>
    </main>
  );
}
