// The projects list: the user's projects with their meeting counts, newest
// first, and creating, renaming and deleting them (deletion removes every
// stored object of every meeting first).
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { toast } from 'sonner';
import {
  createProject,
  getUserMessage,
  listProjects,
  queryKeys,
  updateProject,
  useRealtimeSync,
  type ProjectListRow,
} from '../../backend';
import { useAuth } from '../session';
import { deleteProjectWithStorage } from '../meetings';
import { ConfirmDialog } from '../../components/ConfirmDialog';
import { backendDeletionPorts } from './deletionPorts';
import { ProjectFormDialog } from './ProjectFormDialog';
import { useOnboardingClaim } from './useOnboardingClaim';

export function ProjectsScreen() {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const navigate = useNavigate();
  const client = useQueryClient();
  const [params, setParams] = useSearchParams();
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState<ProjectListRow | null>(null);
  const [deleting, setDeleting] = useState<ProjectListRow | null>(null);
  useRealtimeSync('projects');

  const projects = useQuery({
    queryKey: queryKeys.projects.all,
    queryFn: () => listProjects(userId as string),
    enabled: userId !== null,
    refetchOnMount: 'always',
  });

  const claiming = useOnboardingClaim(userId, projects.isSuccess && (projects.data ?? []).length === 0);

  useEffect(() => {
    if (params.get('newProject') === 'true') {
      setCreating(true);
      params.delete('newProject');
      setParams(params, { replace: true });
    }
  }, [params, setParams]);

  const refresh = () => client.invalidateQueries({ queryKey: queryKeys.projects.all });

  const create = async (draft: { name: string; description: string | null }) => {
    if (!userId) return;
    try {
      const project = await createProject(userId, draft);
      toast.success('Project created successfully!');
      setCreating(false);
      await refresh();
      void navigate(`/projects/${project.id}`);
    } catch (e) {
      toast.error(getUserMessage(e, "Couldn't create the project. Try again."));
    }
  };

  const save = async (draft: { name: string; description: string | null }) => {
    if (!editing) return;
    try {
      await updateProject(editing.id, draft);
      toast.success('Project updated successfully!');
      setEditing(null);
      await refresh();
    } catch (e) {
      toast.error(getUserMessage(e, "Couldn't save the project. Try again."));
    }
  };

  const remove = async (project: ProjectListRow) => {
    try {
      await deleteProjectWithStorage(project.id, backendDeletionPorts());
      toast.success('Project deleted successfully!');
      await refresh();
      await client.invalidateQueries({ queryKey: queryKeys.meetings.all });
    } catch (e) {
      toast.error(getUserMessage(e));
    }
  };

  const list = projects.data ?? [];
  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6" data-testid="projects-screen">
      <header className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Projects</h1>
        <button className="rounded bg-primary px-3 py-2 text-primary-foreground" onClick={() => setCreating(true)}>
          Create New Project
        </button>
      </header>
      {claiming && <p>Creating your project...</p>}
      {projects.isError && <p role="alert">{getUserMessage(projects.error)}</p>}
      {projects.isSuccess && list.length === 0 && (
        <section className="rounded border p-8 text-center">
          <h2 className="text-lg font-semibold">No projects yet</h2>
          <p className="text-sm text-muted-foreground">
            Projects help you organize meetings by client or topic. Create your first project to get started.
          </p>
        </section>
      )}
      <ul className="grid gap-3 sm:grid-cols-2">
        {list.map((p) => (
          <li key={p.id} className="flex flex-col gap-2 rounded border p-4" data-testid="project-card">
            <Link to={`/projects/${p.id}`} className="text-lg font-semibold hover:underline">
              {p.name}
            </Link>
            {p.description && <p className="text-sm text-muted-foreground">{p.description}</p>}
            <p className="text-xs text-muted-foreground">
              {p.meeting_count} {p.meeting_count === 1 ? 'meeting' : 'meetings'}
            </p>
            <div className="flex gap-2 text-sm">
              <button className="rounded border px-2 py-1" onClick={() => setEditing(p)}>
                Edit
              </button>
              <button className="rounded border px-2 py-1 text-destructive" onClick={() => setDeleting(p)}>
                Delete
              </button>
            </div>
          </li>
        ))}
      </ul>
      <ProjectFormDialog
        open={creating}
        title="Create New Project"
        submitLabel="Create Project"
        onSubmit={create}
        onOpenChange={setCreating}
      />
      <ProjectFormDialog
        open={editing !== null}
        title="Edit Project"
        submitLabel="Save Changes"
        initial={editing ?? undefined}
        onSubmit={save}
        onOpenChange={(open) => !open && setEditing(null)}
      />
      <ConfirmDialog
        open={deleting !== null}
        title="Delete Project"
        description={`Are you sure you want to delete "${deleting?.name ?? ''}"? This will also delete all meetings and associated data. This action cannot be undone.`}
        confirmLabel="Delete"
        onConfirm={() => deleting && void remove(deleting)}
        onOpenChange={(open) => !open && setDeleting(null)}
      />
    </main>
  );
}
