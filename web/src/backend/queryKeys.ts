// The one table of shared query-cache keys. The cache matches by prefix, so
// the nesting is part of the contract: invalidating meetings.all reaches every
// meeting list and detail. Queries listed here are defined and invalidated
// only through this table, never by a literal key.
export const queryKeys = {
  projects: {
    all: ['projects'] as const,
    detail: (projectId: string) => ['projects', projectId] as const,
  },
  meetings: {
    all: ['meetings'] as const,
    byProject: (projectId: string) => ['meetings', projectId] as const,
    detail: (meetingId: string) => ['meetings', 'detail', meetingId] as const,
  },
  desktop: {
    recordingsFolder: ['desktop', 'recordings-folder'] as const,
    localRetention: ['desktop', 'local-retention'] as const,
    localRecording: (meetingId: string) => ['desktop', 'local-recording', meetingId] as const,
  },
  profile: {
    audioRetention: (userId: string) => ['profile', 'audio-retention', userId] as const,
    guidedTour: (userId: string) => ['profile', 'guided-tour', userId] as const,
  },
  account: {
    roles: (userId: string) => ['account', 'roles', userId] as const,
    assuranceAll: ['account', 'assurance'] as const,
    /** Keyed on the access token's level too, so a refresh at the same level asks nothing again. */
    assurance: (userId: string, tokenLevel: string) => ['account', 'assurance', userId, tokenLevel] as const,
  },
} as const;
