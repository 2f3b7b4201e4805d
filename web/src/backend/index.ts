// The page's backend module: the one client, its services (function calls,
// error texts, shared change feeds, query keys, sign-out diagnostics), and
// one typed module per table and bucket with their row decoders. Nothing
// else in the page imports the client library.
export type { EmailOtpType, Session, User, SupportedStorage } from '@supabase/supabase-js';
export {
  supabase,
  createBackendClient,
  setAuthStorage,
  removeStoredSession,
  authStorageKey,
  type BackendClientOptions,
} from './client';
export { createMemoryStorage } from './memoryStorage';
export { instrumentRefreshFetch, FATAL_REFRESH_ERROR_CODES, isRefreshRequest } from './refreshFetch';
export {
  authDiagnostics,
  reportSessionLoss,
  AuthDiagnostics,
  type RefreshOutcome,
  type SecureStoreFailure,
  type SessionLossReport,
  type SessionLossReason,
} from './authDiagnostics';
export {
  invokeEdgeFunction,
  EdgeFunctionError,
  readInvokeErrorBody,
  invokeErrorWithServerMessage,
  isRateLimitedInvoke,
} from './edgeFunctions';
export { getUserMessage, thrownMessage, userText, isNotFoundError, throwIfError, DEFAULT_ERROR_TEXT } from './errors';
export {
  subscribeToPostgresChanges,
  TEARDOWN_GRACE_MS,
  type PostgresChangesFilter,
  type ChangePayload,
  type ChangeListener,
} from './realtimeChannel';
export { useRealtimeSync } from './useRealtimeSync';
export { useBackendUserId } from './useBackendUser';
export { localWrites, type SyncedTable } from './localWrites';
export { queryKeys } from './queryKeys';

export { listProjects, getProject, createProject, updateProject, type ProjectDraft } from './projects';
export {
  listMeetingsByProject,
  getMeeting,
  insertMeeting,
  updateMeeting,
  markMeetingAudioUploading,
  deleteMeetingRow,
  type MeetingValues,
} from './meetings';
export { fetchSystemSettings, probeSystemSettings } from './systemSettings';
export { getProfile, listUserRoles, updateProfile, type ProfileChanges } from './profiles';
export {
  readAssurance,
  verifyWithAuthenticator,
  enrolAuthenticator,
  confirmAuthenticator,
  NO_AUTHENTICATOR_TEXT,
  type Assurance,
  type AssuranceLevel,
  type PendingAuthenticator,
} from './secondFactor';
export {
  translateContent,
  refineContent,
  hasPendingVariant,
  setActiveVariant,
  deactivateVariant,
  updateVariantContent,
  deleteVariant,
  type VariantParentType,
} from './contentVariants';
export { removeMeetingObjects, signedMeetingFileUrl, listUserFolder, type FolderEntry } from './meetingFiles';

export { RowError } from './rows/read';
export type { ProjectRow, ProjectListRow } from './rows/projects';
export type { MeetingRow, MeetingStatus, MeetingSource } from './rows/meetings';
export type { ProfileRow, AudioRetention, UserRoleRow, SystemSettingRow } from './rows/account';
export {
  coerceDraftDocument,
  coverageNote,
  decodeProjectDraft,
  DRAFT_TYPE_LABELS,
  type DraftDocument,
  type DraftType,
  type ProjectDraftRow,
} from './rows/drafts';
export { audioObjectPath, meetingAudioKey, MEETING_FILES_BUCKET } from './rows/audioPath';
export { cleanGlossary, MAX_GLOSSARY_TERMS, MAX_GLOSSARY_TERM_LENGTH } from './rows/glossary';
export { decodeStatusReport, type StatusReport, type ReportStatus } from './rows/statusReport';
export {
  listStatusReports,
  deleteStatusReport,
  generateStatusReport,
  listProjectDrafts,
  deleteProjectDraft,
  generateProjectDraft,
  listCitedMeetings,
  listItemHistory,
  type HistoryItemType,
  type StoredStatusReport,
  type CitedMeeting,
} from './projectDocuments';
export {
  listPublishedAnnouncements,
  listAnnouncementViews,
  recordAnnouncementViews,
  type AnnouncementRow,
} from './announcements';
export { fetchReportRows, readAllPages, REPORT_PAGE_SIZE } from './reports';
export {
  saveLocalTranscript,
  countTranscripts,
  LOCAL_TRANSCRIPT_SAVE_FAILED,
  type LocalTranscriptSave,
} from './localTranscripts';
export type {
  ReportActionItem,
  ReportData,
  ReportDecision,
  ReportHistoryRow,
  ReportMeeting,
  ReportProject,
  ReportRisk,
} from './rows/reports';
export type {
  TranscriptRow,
  MinutesRow,
  MinutesSection,
  ConfidenceLevel,
  DecisionRow,
  ActionItemRow,
  RiskRow,
  TopicRow,
  SpeakerRow,
  ProjectSpeakerRow,
  SegmentRow,
  VariantRow,
} from './rows/minutes';
export type {
  MilestoneRow,
  AlertRow,
  ProjectContextRow,
  MetricsSnapshotRow,
  MilestoneStatus,
} from './rows/projectItems';
export {
  getTranscript,
  getTranscriptWithSegments,
  insertTranscript,
  saveTranscriptContent,
  getMinutes,
  updateMinutes,
  getMinutesWithItems,
  NO_MINUTES_ITEMS,
  insertItem,
  updateItems,
  deleteItem,
  logCorrection,
  listMeetingSpeakers,
  renameSpeaker,
  listProjectSpeakers,
  listSummaryVariants,
  listMeetingHistory,
  projectDecisions,
  projectActionItems,
  projectRisks,
  readStoredPaths,
  resetStuckMeeting,
  noteProjectSpeaker,
  type ItemTable,
  type MinutesItems,
} from './minutesTables';
export {
  listMilestones,
  saveMilestone,
  deleteMilestone,
  listAlertRows,
  dismissAlert,
  getProjectContext,
  listMetricsSnapshots,
  listProjectMeetingIds,
  deleteProjectRow,
} from './projectRecords';
