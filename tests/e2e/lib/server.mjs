// A small HTTP server on 127.0.0.1 for one test: routes by path.
import { createServer } from 'node:http';

export async function serve(routes) {
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    const route = routes[path];
    if (!route) {
      res.writeHead(404).end('not found');
      return;
    }
    const { status = 200, headers = {}, body = '' } = typeof route === 'function' ? route(req) : route;
    res.writeHead(status, headers).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) };
}
