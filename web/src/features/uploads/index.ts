// Uploads: the core's queue binding and the page's own queue behind one
// interface, the answer to the core's token requests, and the upload banner.
export type {
  UploadStatus,
  QueueStats,
  FailedUpload,
  UploadEnqueueParams,
  QueueChangeCallback,
  UploadQueueInterface,
} from './types';
export { EMPTY_STATS } from './types';
export { getUploadQueue, getWebUploadQueue, getDesktopUploadQueue, getBannerUploadQueue } from './uploadQueue';
export { DesktopUploadQueue, type UploadEntry, type UploadProgressEvent } from './desktopUploadQueue';
export { DesktopUploadQueueAdapter } from './desktopAdapter';
export { WebUploadQueue } from './webQueue/WebUploadQueue';
export { useUploadQueue, type UploadQueueView } from './useUploadQueue';
export { UploadQueueIndicator } from './UploadQueueIndicator';
