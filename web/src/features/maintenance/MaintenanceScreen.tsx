// What replaces the routes during maintenance.
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { DEFAULT_MAINTENANCE_MESSAGE } from './model';

export function MaintenanceScreen({ message, expectedBack }: { message: string | null; expectedBack: string | null }) {
  useFirstScreenMark();
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-4 p-6 text-center">
      <h1 className="text-2xl font-semibold">Under Maintenance</h1>
      <p className="max-w-md text-muted-foreground">{message ?? DEFAULT_MAINTENANCE_MESSAGE}</p>
      {expectedBack && <p className="text-sm">Expected back: {expectedBack}</p>}
      <a href="/" className="text-sm text-primary underline">
        Admin? Click here to login
      </a>
    </main>
  );
}
