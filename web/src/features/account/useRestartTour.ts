// "Restart Tour" / "Replay guided tour": the user's tour flags back to their
// defaults, the tour started again, and back to projects.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useLocation, useNavigate } from 'react-router';
import { toast } from 'sonner';
import { getUserMessage } from '../../backend';
import { useAuth } from '../session';
import { restartGuidedTour } from '../tour';

export function useRestartTour() {
  const { user } = useAuth();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [isRestarting, setRestarting] = useState(false);
  const restartTour = async () => {
    if (!user) return;
    setRestarting(true);
    try {
      await restartGuidedTour(queryClient, user.id);
      toast.success('Tour restarted', { description: 'Taking you back to the beginning.' });
      if (pathname !== '/projects') void navigate('/projects');
    } catch (error) {
      toast.error(getUserMessage(error));
    } finally {
      setRestarting(false);
    }
  };
  return { restartTour, isRestarting };
}
