// The not-found screen for every path the desktop build does not register.
import { useFirstScreenMark } from '../../components/useFirstScreenMark';
import { useEffect } from 'react';
import { Helmet } from 'react-helmet-async';
import { Link, useLocation } from 'react-router';

export function NotFound() {
  useFirstScreenMark();
  const { pathname } = useLocation();
  const underAdmin = pathname === '/admin' || pathname.startsWith('/admin/');
  useEffect(() => {
    console.error('404 Error: User attempted to access non-existent route:', pathname);
  }, [pathname]);
  return (
    <main
      data-screen="Not found"
      className="flex min-h-screen flex-col items-center justify-center gap-3 p-6 text-center"
    >
      <Helmet>
        <meta name="robots" content="noindex" />
      </Helmet>
      <h1 className="text-5xl font-bold">404</h1>
      <p className="text-lg text-muted-foreground">Page not found</p>
      {underAdmin ? (
        <Link to="/admin" className="text-primary underline">
          Back to Admin
        </Link>
      ) : (
        <Link to="/" className="text-primary underline">
          Return to Home
        </Link>
      )}
    </main>
  );
}
