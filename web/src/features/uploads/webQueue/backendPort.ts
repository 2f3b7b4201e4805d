// What the page's own queue asks of the hosted backend, as a small interface
// so the processor can be driven against a fake in tests. The real one goes
// through the page's backend module.
import { invokeEdgeFunction, MEETING_FILES_BUCKET, supabase } from '../../../backend';

export interface ValidationAnswer {
  allowed?: unknown;
  reason?: unknown;
}

export interface UploadBackend {
  /** The upload-validation function's answer (null without a body); throws when the call fails. */
  validateUpload(body: { fileSizeMB: number; projectId: string }): Promise<ValidationAnswer | null>;
  /** Whether an object of exactly this name lies in the user's folder; a listing error counts as "not found". */
  objectExists(userId: string, objectName: string): Promise<boolean>;
  uploadObject(key: string, bytes: ArrayBuffer, contentType: string): Promise<void>;
  removeObject(key: string): Promise<void>;
  /** Sets the meeting's sync status and answers how many rows it changed (the row is asked back). */
  setMeetingSyncStatus(meetingId: string, status: 'synced' | 'failed'): Promise<number>;
}

type BackendClient = Pick<typeof supabase, 'storage' | 'from' | 'functions'>;

export const makeBackendUploadPort = (client: BackendClient = supabase): UploadBackend => ({
  async validateUpload(body) {
    const answer = await invokeEdgeFunction<unknown>('validate-upload', body, undefined, client);
    return answer && typeof answer === 'object' ? (answer as ValidationAnswer) : null;
  },
  async objectExists(userId, objectName) {
    const { data, error } = await client.storage.from(MEETING_FILES_BUCKET).list(userId, { search: objectName });
    if (error || !data) return false;
    return data.some((entry) => entry.name === objectName);
  },
  async uploadObject(key, bytes, contentType) {
    const { error } = await client.storage.from(MEETING_FILES_BUCKET).upload(key, bytes, { contentType });
    if (error) throw error;
  },
  async removeObject(key) {
    const { error } = await client.storage.from(MEETING_FILES_BUCKET).remove([key]);
    if (error) throw error;
  },
  async setMeetingSyncStatus(meetingId, status) {
    const { data, error } = await client
      .from('meetings')
      .update({ sync_status: status })
      .eq('id', meetingId)
      .select('id');
    if (error) throw error;
    return Array.isArray(data) ? data.length : 0;
  },
});

export const backendUploadPort = makeBackendUploadPort();
