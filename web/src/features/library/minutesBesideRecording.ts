// The Markdown copy of a meeting's minutes kept beside its recording. The
// core names the file after the recording, replaces its own last copy in
// place and never overwrites one the user has edited.
import { useEffect, useRef } from 'react';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { revealRecordingsFolder, saveMeetingMarkdown } from '../../bridge';
import { captureError } from '../../lib/crashReporting';
import { generateMarkdownContent, type MarkdownExportData } from '../exports';
import { buildRecordingDisplayName, desktopLibraryError } from './desktopLibrary';

export async function saveMinutesBesideRecording(data: MarkdownExportData): Promise<string> {
  const stem = buildRecordingDisplayName(data.meetingDate, data.projectName, data.meetingTitle);
  const path = await saveMeetingMarkdown(data.meetingId, stem, generateMarkdownContent(data));
  return typeof path === 'string' ? path : String(path);
}

/** The export menu's "Save to recordings folder". */
export async function saveMinutesToRecordingsFolder(data: MarkdownExportData): Promise<void> {
  try {
    await saveMinutesBesideRecording(data);
    toast.success('Saved to your recordings folder', {
      action: {
        label: 'Open folder',
        onClick: () => void revealRecordingsFolder().catch((e: unknown) => toast.error(desktopLibraryError(e))),
      },
    });
  } catch (error) {
    toast.error(
      typeof error === 'string'
        ? error
        : error instanceof Error && error.message
          ? error.message
          : getUserMessage(error),
    );
  }
}

/**
 * Saves the minutes beside the recording, without a notice, once for every
 * minutes id and version the meeting page reports as just generated.
 */
export function useAutoSaveMinutes(
  generated: { minutesId: string; version: number | string } | null,
  data: MarkdownExportData | null,
  isDesktop: boolean,
) {
  const saved = useRef(new Set<string>());
  const key = generated ? `${generated.minutesId}:${generated.version}` : null;
  useEffect(() => {
    if (!isDesktop || !key || !data || saved.current.has(key)) return;
    saved.current.add(key);
    saveMinutesBesideRecording(data).catch((error: unknown) =>
      captureError(error, { step: 'auto save_meeting_markdown' }, { area: 'desktop-library' }),
    );
  }, [isDesktop, key, data]);
}
