// Serves one build folder over HTTP, with node's http module only.
//
//   node tools/web_server.mjs ROOT [--host ADDR] [--port N]
//
// Prints "Serving http://HOST:PORT/" as its first line once it listens
// (--port 0 picks a free port and prints the one it got); with --host 0.0.0.0
// it also names this machine's LAN addresses, on stderr, for a phone. Only files inside
// ROOT are served: a path that leaves it (../, an encoded ..%2f, a symbolic
// link pointing out) or names a dotfile (.git/, .env, also through a link) is
// refused with 403, a missing file is 404, and one that cannot be read is 500.
// Nothing is cached, so a rebuild shows at the next reload.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

export function contentType(file) {
  return TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
}

// The file under `root` that a request path names, or null when it would
// leave `root` (checked again after symbolic links are followed).
export function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;  // a malformed escape
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  if (decoded.split('/').some((part) => part.startsWith('.'))) return null;  // "..", dotfiles
  const base = path.resolve(root);
  const file = path.resolve(base, '.' + path.posix.normalize('/' + decoded));
  if (file !== base && !file.startsWith(base + path.sep)) return null;
  return file;
}

function send(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(text + '\n');
}

// A path inside `realRoot` whose parts include a dotfile or dot folder.
function hidden(realRoot, real) {
  return path.relative(realRoot, real).split(path.sep).some((part) => part.startsWith('.'));
}

// `open` is fs.open unless a test stands in a failing one.
export function makeServer(root, { open = fs.open } = {}) {
  const realRoot = fs.realpathSync(root);
  return http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') return send(res, 405, 'method not allowed');
    let file = resolveInside(realRoot, req.url || '/');
    if (!file) return send(res, 403, 'forbidden');
    fs.realpath(file, (err, real) => {
      if (err) return send(res, 404, 'not found');
      if (real !== realRoot && !real.startsWith(realRoot + path.sep)) return send(res, 403, 'forbidden');
      if (hidden(realRoot, real)) return send(res, 403, 'forbidden');
      fs.stat(real, (err2, st) => {
        if (!err2 && st.isDirectory()) {
          real = path.join(real, 'index.html');
          return fs.stat(real, (err3, st2) => (err3 || !st2.isFile() ? send(res, 404, 'not found') : stream(real, st2)));
        }
        if (err2 || !st.isFile()) return send(res, 404, 'not found');
        stream(real, st);
      });
    });
    // Opened before the reply starts, so a file that cannot be read is a 500,
    // not an empty reply.
    function stream(real, st) {
      open(real, 'r', (err, fd) => {
        if (err) return send(res, 500, 'cannot read the file');
        res.writeHead(200, {
          'Content-Type': contentType(real),
          'Content-Length': st.size,
          'Cache-Control': 'no-store',
          'X-Content-Type-Options': 'nosniff',
        });
        if (req.method === 'HEAD') return fs.close(fd, () => res.end());
        fs.createReadStream(null, { fd }).on('error', () => res.destroy()).pipe(res);
      });
    }
  });
}

function usage(problem) {
  process.stderr.write(`web_server: ${problem}\nusage: node tools/web_server.mjs ROOT [--host ADDR] [--port N]\n`);
  process.exit(2);
}

export function parseArgs(argv) {
  const out = { root: null, host: '127.0.0.1', port: 8080 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === '--host') out.host = value();
    else if (a.startsWith('--host=')) out.host = a.slice(7);
    else if (a === '--port') out.port = value();
    else if (a.startsWith('--port=')) out.port = a.slice(7);
    else if (a.startsWith('-')) usage(`unknown option ${a}`);
    else if (out.root === null) out.root = a;
    else usage(`one folder only (${a})`);
  }
  if (!out.root) usage('no folder to serve');
  if (!/^\d+$/.test(String(out.port)) || Number(out.port) > 65535) usage('--port needs a number 0..65535');
  out.port = Number(out.port);
  if (!out.host) usage('--host needs an address');
  return out;
}

const isMain = process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname);
if (isMain) {
  const opts = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(opts.root) || !fs.statSync(opts.root).isDirectory()) usage(`no folder ${opts.root}`);
  const server = makeServer(opts.root);
  server.on('error', (e) => {
    process.stderr.write(`web_server: cannot listen on ${opts.host}:${opts.port}: ${e.message}\n`);
    process.exit(1);
  });
  server.listen(opts.port, opts.host, () => {
    const { port } = server.address();
    const shown = opts.host.includes(':') ? `[${opts.host}]` : opts.host;
    process.stdout.write(`Serving http://${shown}:${port}/\n`);
    if (opts.host === '0.0.0.0' || opts.host === '::') {
      // What to type on a phone on the same network.
      for (const list of Object.values(os.networkInterfaces()))
        for (const a of list || [])
          if (a.family === 'IPv4' && !a.internal) process.stderr.write(`web_server: on this network: http://${a.address}:${port}/\n`);
    }
  });
  for (const sig of ['SIGINT', 'SIGTERM'])
    process.on(sig, () => {
      server.close(() => process.exit(0));
      server.closeAllConnections();
    });
}
