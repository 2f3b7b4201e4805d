// First run after the web site's try-it tool: once the (empty) project list
// has loaded, a stored try-it result becomes a meeting in "My First Project".
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { toast } from 'sonner';
import { createProject, insertMeeting, insertTranscript, queryKeys } from '../../backend';
import { takePendingOnboarding } from './pendingOnboarding';

export function useOnboardingClaim(userId: string | null, listLoadedEmpty: boolean): boolean {
  const [claiming, setClaiming] = useState(false);
  const tried = useRef(false);
  const navigate = useNavigate();
  const client = useQueryClient();
  useEffect(() => {
    if (!userId || !listLoadedEmpty || tried.current) return;
    tried.current = true;
    const pending = takePendingOnboarding(window.localStorage, Date.now());
    if (!pending) return;
    setClaiming(true);
    void (async () => {
      try {
        const project = await createProject(userId, { name: 'My First Project' });
        const meeting = await insertMeeting({
          project_id: project.id,
          user_id: userId,
          title: pending.title,
          meeting_date: new Date().toISOString().slice(0, 10),
          meeting_type: 'other',
          source: 'transcript',
          status: 'draft',
        });
        await insertTranscript(meeting.id, pending.transcript);
        toast.success('Welcome! 🎉', { description: 'Your meeting has been saved to "My First Project".' });
        await client.invalidateQueries({ queryKey: queryKeys.projects.all });
        void navigate(`/projects/${project.id}/meetings/${meeting.id}?autoGenerate=true`);
      } catch {
        toast.error('Could not save your meeting', {
          description: 'Please try again or create a new meeting manually.',
        });
      } finally {
        setClaiming(false);
      }
    })();
  }, [userId, listLoadedEmpty, navigate, client]);
  return claiming;
}
