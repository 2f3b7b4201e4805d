// The import controller: a chosen file (a video first loses its picture)
// goes through the checks and opens either the confirmation or the error
// dialog; confirming hands the bytes over typed with the resolved type.
// Nothing leaves the page before the user confirms.
import { useCallback, useRef, useState } from 'react';
import { toast } from 'sonner';
import {
  IMPORT_ACCEPT_STRING,
  IMPORT_ERROR_MESSAGES,
  isVideoFile,
  videoImportError,
  type ImportFileMetadata,
  type ImportLimits,
  type ImportStatus,
  type ImportValidationError,
  type ImportValidationResult,
} from './model';
import { validateImportFile } from './validate';

export interface ConfirmedImport {
  blob: Blob;
  metadata: ImportFileMetadata;
  meetingTitle: string;
}

export interface ImportServices {
  validate: (file: File, limits: ImportLimits) => Promise<ImportValidationResult>;
  extractAudio: (video: File) => Promise<File>;
}

const defaultServices: ImportServices = {
  validate: (file, limits) => validateImportFile(file, limits),
  // The container library loads only when a video is chosen.
  extractAudio: (video) => import('./extract').then((m) => m.extractAudioTrack(video)),
};

export function useAudioImport(limits: ImportLimits = {}, services: ImportServices = defaultServices) {
  const [status, setStatus] = useState<ImportStatus>('idle');
  const [file, setFile] = useState<File | null>(null);
  const [validationResult, setValidationResult] = useState<ImportValidationResult | null>(null);
  const [showConfirmDialog, setShowConfirmDialog] = useState(false);
  const [showErrorDialog, setShowErrorDialog] = useState(false);
  // A later choice wins over an earlier one still being checked.
  const generation = useRef(0);

  const reset = useCallback(() => {
    generation.current += 1;
    setStatus('idle');
    setFile(null);
    setValidationResult(null);
    setShowConfirmDialog(false);
    setShowErrorDialog(false);
  }, []);

  const importFile = useCallback(
    async (chosen: File) => {
      reset();
      const mine = generation.current;
      const current = () => generation.current === mine;
      setFile(chosen);
      setStatus('validating');
      const fail = (error: ImportValidationError) => {
        if (!current()) return;
        setValidationResult({ valid: false, error });
        setStatus('error');
        setShowErrorDialog(true);
      };
      try {
        let audio = chosen;
        if (isVideoFile(chosen)) {
          try {
            audio = await services.extractAudio(chosen);
          } catch (e) {
            const { AudioExtractionError } = await import('./extract');
            fail(
              videoImportError(
                e instanceof AudioExtractionError ? e.message : "We couldn't read the audio in this video.",
              ),
            );
            return;
          }
          if (!current()) return;
          setFile(audio);
        }
        const result = await services.validate(audio, limits);
        if (!current()) return;
        setValidationResult(result);
        if (result.valid) {
          setStatus('ready');
          setShowConfirmDialog(true);
        } else {
          fail(result.error);
        }
      } catch {
        fail(IMPORT_ERROR_MESSAGES.FILE_CORRUPTED());
      }
    },
    [limits, reset, services],
  );

  const confirmImport = useCallback(
    (meetingTitle: string): ConfirmedImport | null => {
      if (!file || !validationResult?.valid) return null;
      const { metadata } = validationResult;
      const blob = new Blob([file], { type: metadata.mimeType });
      setStatus('importing');
      toast.success('Audio imported', { description: `Ready to transcribe ${metadata.fileName}` });
      setShowConfirmDialog(false);
      return { blob, metadata, meetingTitle };
    },
    [file, validationResult],
  );

  const cancelImport = useCallback(() => {
    toast('Import cancelled');
    reset();
  }, [reset]);

  const dismissError = useCallback(() => setShowErrorDialog(false), []);

  return {
    status,
    file,
    validationResult,
    metadata: validationResult?.valid ? validationResult.metadata : null,
    validationError: validationResult && !validationResult.valid ? validationResult.error : null,
    showConfirmDialog,
    showErrorDialog,
    acceptString: IMPORT_ACCEPT_STRING,
    importFile,
    confirmImport,
    cancelImport,
    dismissError,
    reset,
  };
}

export type AudioImport = ReturnType<typeof useAudioImport>;
