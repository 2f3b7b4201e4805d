// The meeting page's export menu for reviewed minutes and its transcript
// download menu. Success is shown only once the file was saved; a refused
// desktop save shows the core's own text.
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Download, FileDown } from 'lucide-react';
import { toast } from 'sonner';
import { supabase, userText } from '../../backend';
import { hasDesktopShell } from '../../bridge';
import {
  copyMomToClipboard,
  exportAsJson,
  exportAsMarkdown,
  exportAsPdf,
  exportAsText,
  exportAsWord,
} from './minutesExports';
import {
  downloadTranscript,
  srtUnavailableReason,
  type TranscriptDoc,
  type TranscriptMeeting,
  type TranscriptSegment,
} from './transcript';
import type { MarkdownExportData } from './types';

export const VERIFY_EMAIL_TO_EXPORT = 'Verify your email to export MoMs';
const EXPORT_FAILED = 'Could not export the file.';

const itemClass =
  'cursor-pointer rounded px-2 py-1.5 text-sm outline-none data-[disabled]:cursor-default data-[disabled]:opacity-50 data-[highlighted]:bg-muted';
const contentClass = 'z-50 min-w-[12rem] rounded-md border bg-background p-1 shadow-md';

async function saved(run: () => Promise<string | null>) {
  try {
    const path = await run();
    if (path !== null) toast.success('Saved to your Downloads folder');
  } catch (error) {
    toast.error(userText(error, EXPORT_FAILED));
  }
}

function logFeatureUse(feature: 'export_word' | 'export_pdf') {
  void Promise.resolve(supabase.rpc('log_feature_usage', { p_feature_code: feature, p_metadata: null })).then(
    ({ error }) => error && console.warn('[export] Could not log feature use:', error),
    (error: unknown) => console.warn('[export] Could not log feature use:', error),
  );
}

export interface MinutesExportMenuProps {
  data: MarkdownExportData;
  emailVerified: boolean;
  /** The desktop's "Save to recordings folder" (the library's save of the note beside the recording). */
  onSaveToRecordingsFolder?: () => void;
}

export function MinutesExportMenu({ data, emailVerified, onSaveToRecordingsFolder }: MinutesExportMenuProps) {
  const desktop = hasDesktopShell();
  const copy = () =>
    copyMomToClipboard(data).then(
      () => toast.success('Copied!', { description: 'MoM copied to clipboard.' }),
      () => toast.error('Failed to copy'),
    );
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button
          type="button"
          disabled={!emailVerified}
          title={emailVerified ? undefined : VERIFY_EMAIL_TO_EXPORT}
          className="inline-flex items-center gap-1 rounded-md border px-3 py-1 text-sm disabled:opacity-50"
        >
          <FileDown aria-hidden="true" className="h-4 w-4" />
          Export
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className={contentClass} align="end">
          <DropdownMenu.Item className={itemClass} onSelect={() => void copy()}>
            Copy to Clipboard
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} onSelect={() => void saved(() => exportAsText(data))}>
            Export as TXT
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} onSelect={() => void saved(() => exportAsMarkdown(data))}>
            Export as Markdown
          </DropdownMenu.Item>
          {desktop && onSaveToRecordingsFolder && (
            <DropdownMenu.Item className={itemClass} onSelect={onSaveToRecordingsFolder}>
              Save to recordings folder
            </DropdownMenu.Item>
          )}
          <DropdownMenu.Item
            className={itemClass}
            onSelect={() => {
              logFeatureUse('export_word');
              void saved(() => exportAsWord(data));
            }}
          >
            Export as Word
          </DropdownMenu.Item>
          <DropdownMenu.Item
            className={itemClass}
            onSelect={() => {
              logFeatureUse('export_pdf');
              void saved(() => exportAsPdf(data));
            }}
          >
            Export as PDF
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} onSelect={() => void saved(() => exportAsJson(data))}>
            Export as JSON
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export interface TranscriptDownloadMenuProps {
  meeting: TranscriptMeeting;
  segments: readonly TranscriptSegment[] | null;
  transcript: TranscriptDoc;
}

export function TranscriptDownloadMenu({ meeting, segments, transcript }: TranscriptDownloadMenuProps) {
  const srtReason = srtUnavailableReason(segments, transcript);
  const run = (kind: 'txt' | 'md' | 'srt') => void saved(() => downloadTranscript(kind, meeting, segments, transcript));
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger asChild>
        <button type="button" className="inline-flex items-center gap-1 rounded-md border px-3 py-1 text-sm">
          <Download aria-hidden="true" className="h-4 w-4" />
          Download
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className={contentClass} align="end">
          <DropdownMenu.Item className={itemClass} onSelect={() => run('txt')}>
            Transcript (.txt)
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} onSelect={() => run('md')}>
            Transcript (.md)
          </DropdownMenu.Item>
          <DropdownMenu.Item className={itemClass} disabled={srtReason !== null} onSelect={() => run('srt')}>
            Subtitles (.srt)
            {srtReason && <span className="block text-xs text-muted-foreground">{srtReason}</span>}
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
