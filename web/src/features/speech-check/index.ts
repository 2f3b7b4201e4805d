// The speech check run before any cloud transcription.
export { checkForSpeech, classifySamples, heardNoSpeech, webAudioDecoder, SPEECH_CHECK_MAX_BYTES } from './speechCheck';
export type { SpeechCheck, SpeechCheckOptions, SpeechDecoder, DecodedAudio } from './speechCheck';
export { detectSpeech, measureSpeech, verdictFor, type SpeechFeatures } from './detector';
export { NO_SPEECH_TEXTS } from './texts';
