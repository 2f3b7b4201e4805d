// What the New Meeting form does with a confirmed import: the bytes become
// its audio file (not yet transcribed, transcript emptied), and the title
// follows the import unless the user typed one of their own.
import type { ConfirmedImport } from './useAudioImport';

export interface ImportHandoff {
  audioFile: File;
  /** The form's title after the import. */
  title: string;
  /** The title this import filled in, to compare with on the next import. */
  importedTitle: string;
  transcript: '';
  transcribed: false;
}

export function handOffImport(
  confirmed: ConfirmedImport,
  form: { title: string; previousImportedTitle: string | null },
): ImportHandoff {
  const { blob, metadata, meetingTitle } = confirmed;
  const untouched = form.title.trim() === '' || form.title === form.previousImportedTitle;
  return {
    audioFile: new File([blob], metadata.fileName, { type: metadata.mimeType }),
    title: untouched ? meetingTitle : form.title,
    importedTitle: meetingTitle,
    transcript: '',
    transcribed: false,
  };
}
