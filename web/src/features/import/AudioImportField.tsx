// The "Upload Audio" control of the New Meeting form: the hidden file
// chooser, its button, and the import's confirmation and error dialogs.
// The form receives each confirmed import through `onImported`.
import { useRef } from 'react';
import { AudioImportDialog } from './AudioImportDialog';
import { AudioImportErrorDialog } from './AudioImportErrorDialog';
import type { ImportLimits } from './model';
import { useAudioImport, type ConfirmedImport, type ImportServices } from './useAudioImport';

/** The New Meeting form's limits: the same ceiling as a live recording. */
export const NEW_MEETING_IMPORT_LIMITS: ImportLimits = { maxFileSizeMb: 500, maxDurationSeconds: 14_400 };

interface Props {
  onImported: (confirmed: ConfirmedImport) => void;
  /** While a transcription runs. */
  disabled?: boolean;
  chosenFileName?: string | null;
  limits?: ImportLimits;
  services?: ImportServices;
}

export function AudioImportField({
  onImported,
  disabled = false,
  chosenFileName = null,
  limits = NEW_MEETING_IMPORT_LIMITS,
  services,
}: Props) {
  const audioImport = useAudioImport(limits, services);
  const input = useRef<HTMLInputElement>(null);
  const clearInput = () => {
    if (input.current) input.current.value = '';
  };
  const validating = audioImport.status === 'validating';

  return (
    <div>
      <input
        ref={input}
        type="file"
        accept={audioImport.acceptString}
        className="hidden"
        data-testid="audio-import-input"
        disabled={disabled || validating}
        onChange={(e) => {
          const first = e.target.files?.[0];
          if (first) void audioImport.importFile(first);
        }}
      />
      <button
        type="button"
        disabled={disabled || validating}
        onClick={() => input.current?.click()}
        className="w-full rounded-md border border-dashed border-border px-4 py-6 disabled:opacity-50"
      >
        {chosenFileName ?? 'Choose audio file'}
      </button>
      <AudioImportDialog
        open={audioImport.showConfirmDialog}
        file={audioImport.file}
        metadata={audioImport.metadata}
        onCancel={() => {
          audioImport.cancelImport();
          clearInput();
        }}
        onConfirm={(title) => {
          const confirmed = audioImport.confirmImport(title);
          if (confirmed) onImported(confirmed);
        }}
      />
      <AudioImportErrorDialog
        open={audioImport.showErrorDialog}
        error={audioImport.validationError}
        onClose={audioImport.dismissError}
        onGotIt={() => {
          audioImport.reset();
          clearInput();
        }}
        onTryAnother={() => {
          audioImport.reset();
          clearInput();
          input.current?.click();
        }}
      />
    </div>
  );
}
