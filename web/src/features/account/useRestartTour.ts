// "Restart Tour": the user's tour-completion flag reset, then back to projects.
import { useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { toast } from 'sonner';
import { getUserMessage, supabase } from '../../backend';
import { useAuth } from '../session';

export function useRestartTour() {
  const { user } = useAuth();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [isRestarting, setRestarting] = useState(false);
  const restartTour = async () => {
    if (!user) return;
    setRestarting(true);
    try {
      const { error } = await supabase.from('profiles').update({ guided_tour_completed: false }).eq('id', user.id);
      if (error) throw error;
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
