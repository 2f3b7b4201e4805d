// Rows of `projects`, and the list's rows with their meeting count (read
// through the embed "meetings(count)", a one-element list).
import { cleanGlossary } from './glossary';
import { asRow, key, num, text, textOr, type Row } from './read';

export interface ProjectRow {
  id: string;
  user_id: string;
  name: string;
  description: string | null;
  created_at: string;
  glossary: string[];
}

export interface ProjectListRow extends ProjectRow {
  meeting_count: number;
}

export const PROJECT_COLUMNS = 'id, user_id, name, description, created_at, glossary';
export const PROJECT_LIST_COLUMNS = `${PROJECT_COLUMNS}, meetings(count)`;

function projectFrom(row: Row): ProjectRow {
  return {
    id: key('projects', row, 'id'),
    user_id: key('projects', row, 'user_id'),
    name: textOr(row, 'name', ''),
    description: text(row, 'description'),
    created_at: textOr(row, 'created_at', ''),
    glossary: cleanGlossary(row.glossary),
  };
}

export const decodeProject = (value: unknown): ProjectRow => projectFrom(asRow('projects', value));

export function decodeProjectListRow(value: unknown): ProjectListRow {
  const row = asRow('projects', value);
  const embed = Array.isArray(row.meetings) ? (row.meetings[0] as unknown) : undefined;
  const count = typeof embed === 'object' && embed !== null ? num(embed as Row, 'count') : null;
  return { ...projectFrom(row), meeting_count: count !== null && count >= 0 ? Math.trunc(count) : 0 };
}
