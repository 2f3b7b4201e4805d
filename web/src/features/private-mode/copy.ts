// Every text of private mode on the page, in one table. Texts name "this
// computer": the feature runs wherever the core reports support, so no text
// names one operating system. Also the decimal byte sizes the texts show.
export const PRIVATE_MODE_COPY = {
  privacyPromise:
    'Audio never leaves this computer. The transcript text is saved to your Quorvel account so minutes can be generated.',
  settings: {
    title: 'Private mode',
    toggleLabel: 'Transcribe on this computer by default',
    toggleHelp:
      'New recordings are transcribed here instead of being uploaded. You can still choose the cloud for any one recording.',
    unsupported: 'Private mode is not available on this computer. Recordings are transcribed in the cloud.',
    modelsTitle: 'Speaker models',
    modelsHelp: (size: string) =>
      `To tell voices apart on this computer, Quorvel downloads two small models once (${size}). Not needed when only one person speaks.`,
    modelsInstalled: (size: string) => `Downloaded (${size})`,
    modelsMissing: 'Not downloaded',
    download: 'Download',
    resume: 'Resume download',
    cancelDownload: 'Cancel download',
    remove: 'Remove',
    removed: (size: string) => `Speaker models removed, ${size} freed.`,
    freeSpace: (size: string) => `${size} free on this computer`,
    attribution:
      'Speaker models: pyannote segmentation 3.0 (MIT) and NVIDIA NeMo TitaNet small (CC BY 4.0). Speech recognition runs on this computer.',
  },
  form: {
    where: 'Where should this recording be transcribed?',
    onThisMac: 'On this computer (Private)',
    onThisMacHelp: 'The audio stays here.',
    inCloud: 'In the cloud',
    inCloudHelp: 'The audio is uploaded to Quorvel.',
    speakers: 'How many people spoke?',
    speakersHelp: 'Use the exact number. Too many splits one voice into several speakers.',
    transcribe: 'Transcribe on this computer',
    needsModels: (size: string) => `Download the speaker models (${size}) to tell voices apart on this computer.`,
    downloadModels: 'Download and transcribe',
    downloading: 'Downloading speaker models…',
    cancel: 'Cancel',
    tryAgain: 'Try again',
    useCloud: 'Transcribe in the cloud instead…',
    cancelled: 'Transcription cancelled.',
    failed: 'This recording could not be transcribed on this computer.',
    doneNote: 'Transcribed on this computer.',
  },
  stage: {
    decoding: 'Reading the recording…',
    preparing: 'Preparing the speech model…',
    transcribing: 'Transcribing on this computer…',
    speakers: 'Telling voices apart…',
  },
  consent: {
    title: 'Use cloud transcription?',
    body: "Send this recording to Quorvel's cloud transcription instead? The audio will be uploaded.",
    confirm: 'Upload and transcribe',
    decline: 'Keep it on this computer',
  },
} as const;

/**
 * The page's own words for the core's codes whose texts name another
 * platform. Matched by code, never by text; a detail after the core's first
 * ": " is kept.
 */
export function pageMessageForCode(code: string, coreMessage: string): string {
  if (code === 'unavailable') return 'Private mode is not available on this computer';
  if (code === 'locale_unsupported') {
    const at = coreMessage.indexOf(': ');
    const detail = at >= 0 ? coreMessage.slice(at + 2) : '';
    return `This computer can't transcribe that language on the device: ${detail}`;
  }
  return coreMessage;
}

/** Decimal units: "1.2 GB" from 1e9, whole MB from 1e6, whole KB from 1e3, else bytes with "B". */
export function formatBytes(bytes: number): string {
  if (bytes >= 1e9) return `${(bytes / 1e9).toFixed(1)} GB`;
  if (bytes >= 1e6) return `${Math.round(bytes / 1e6)} MB`;
  if (bytes >= 1e3) return `${Math.round(bytes / 1e3)} KB`;
  return `${bytes} B`;
}
