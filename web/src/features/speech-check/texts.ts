// What the page says when the speech check heard no one.
export const NO_SPEECH_TEXTS = {
  title:
    "We couldn't hear anyone speaking in this recording. Check that the microphone was on and close to the speakers.",
  description: 'Nothing was sent for transcription.',
  action: 'Transcribe anyway',
  durationMs: 15_000,
} as const;
