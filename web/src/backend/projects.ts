// The `projects` table: the signed-in user's list with meeting counts, one
// project, and the page's own writes (noted as written here, so their change
// events are not announced as coming from another device).
import type { SupabaseClient } from '@supabase/supabase-js';
import { supabase } from './client';
import { localWrites } from './localWrites';
import { decodeList } from './rows/read';
import { cleanGlossary } from './rows/glossary';
import {
  decodeProject,
  decodeProjectListRow,
  PROJECT_COLUMNS,
  PROJECT_LIST_COLUMNS,
  type ProjectListRow,
  type ProjectRow,
} from './rows/projects';

type Db = Pick<SupabaseClient, 'from'>;

export async function listProjects(userId: string, db: Db = supabase): Promise<ProjectListRow[]> {
  const { data, error } = await db
    .from('projects')
    .select(PROJECT_LIST_COLUMNS)
    .eq('user_id', userId)
    .order('created_at', { ascending: false });
  if (error) throw error;
  return decodeList('projects', decodeProjectListRow)(data);
}

export async function getProject(projectId: string, db: Db = supabase): Promise<ProjectRow | null> {
  const { data, error } = await db.from('projects').select(PROJECT_COLUMNS).eq('id', projectId).maybeSingle();
  if (error) throw error;
  return data === null ? null : decodeProject(data);
}

export interface ProjectDraft {
  name: string;
  description?: string | null;
  glossary?: string[];
}

function projectValues(draft: Partial<ProjectDraft>) {
  return {
    ...(draft.name !== undefined ? { name: draft.name.trim() } : {}),
    ...(draft.description !== undefined ? { description: draft.description } : {}),
    ...(draft.glossary !== undefined ? { glossary: cleanGlossary(draft.glossary) } : {}),
  };
}

export async function createProject(userId: string, draft: ProjectDraft, db: Db = supabase): Promise<ProjectRow> {
  const { data, error } = await db
    .from('projects')
    .insert({ user_id: userId, ...projectValues(draft) })
    .select(PROJECT_COLUMNS)
    .single();
  if (error) throw error;
  const project = decodeProject(data);
  localWrites.note('projects', project.id);
  return project;
}

export async function updateProject(
  projectId: string,
  changes: Partial<ProjectDraft>,
  db: Db = supabase,
): Promise<void> {
  localWrites.note('projects', projectId);
  const { error } = await db.from('projects').update(projectValues(changes)).eq('id', projectId);
  if (error) throw error;
}
