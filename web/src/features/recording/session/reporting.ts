// Crash reports and notices of the recording flow. Reports carry codes and
// phases only, never audio or transcript content.
import { toast } from 'sonner';
import { captureError } from '../../../lib/crashReporting';

export type RecordingReportSource = 'recording-engine' | 'recording-ui';

export function reportRecordingFailure(
  error: unknown,
  details: Record<string, unknown>,
  source: RecordingReportSource = 'recording-engine',
): void {
  captureError(error, details, { source });
}

const options = (description?: string, duration?: number) => ({
  ...(description !== undefined ? { description } : {}),
  ...(duration !== undefined ? { duration } : {}),
});

export const notice = {
  success: (title: string, description?: string, duration?: number) =>
    void toast.success(title, options(description, duration)),
  warning: (title: string, description?: string) => void toast.warning(title, options(description)),
  error: (title: string, description?: string) => void toast.error(title, options(description)),
};
