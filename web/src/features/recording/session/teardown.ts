// The teardown decision a host hands to its recording panel: the field is
// read only when the panel unmounts, and a "discard" covers that one unmount.
import { createContext } from 'react';
import type { TeardownMode } from './model';

export interface RecordingTeardown {
  current: TeardownMode;
}

export const RecordingTeardownContext = createContext<RecordingTeardown | null>(null);

export const newTeardown = (): RecordingTeardown => ({ current: 'preserve' });
