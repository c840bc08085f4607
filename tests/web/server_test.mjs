// The build server (tools/web_server.mjs): the first line it prints, content
// types, and that nothing outside the served folder, and no dotfile, comes back.
//   node tests/web/server_test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const server = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../tools/web_server.mjs');
const serverUrl = pathToFileURL(server).href;

// outside/secret.txt beside the served folder root/, which links to it too.
function fixture() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'paddock-server-'));
  const root = path.join(dir, 'root');
  fs.mkdirSync(path.join(root, 'sub'), { recursive: true });
  fs.mkdirSync(path.join(dir, 'outside'));
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>t</title>');
  fs.writeFileSync(path.join(root, 'index.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(root, 'index.js'), 'var Module;');
  fs.writeFileSync(path.join(root, 'sub', 'a.data'), 'data');
  fs.writeFileSync(path.join(dir, 'outside', 'secret.txt'), 'SECRET');
  fs.writeFileSync(path.join(dir, 'root-secret.txt'), 'SECRET');
  fs.symlinkSync(path.join(dir, 'outside', 'secret.txt'), path.join(root, 'link.txt'));
  fs.symlinkSync(path.join(dir, 'outside'), path.join(root, 'linkdir'));
  return { dir, root };
}

function start(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [server, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) resolve({ child, first: out.slice(0, nl) });
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => reject(Object.assign(new Error(`server exited ${code}: ${err}`), { code, err })));
  });
}

// A raw request: the path goes out exactly as written (no normalising).
function get(port, rawPath, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, method }, (res) => {
      let body = '';
      res.setEncoding('latin1');
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('serves the folder with the right types and nothing outside it', async () => {
  const { dir, root } = fixture();
  const { child, first } = await start([root, '--port', '0']);
  try {
    const m = /^Serving http:\/\/127\.0\.0\.1:(\d+)\/$/.exec(first);
    assert.ok(m, `first line: ${first}`);
    const port = Number(m[1]);
    assert.ok(port > 0);

    let r = await get(port, '/');
    assert.equal(r.status, 200);
    assert.match(r.type, /^text\/html/);
    r = await get(port, '/index.wasm');
    assert.equal(r.status, 200);
    assert.equal(r.type, 'application/wasm');
    assert.equal(r.body.length, 8);
    r = await get(port, '/index.js?v=2');
    assert.equal(r.status, 200);
    assert.match(r.type, /^text\/javascript/);
    r = await get(port, '/sub/a.data');
    assert.equal(r.status, 200);
    assert.equal(r.body, 'data');
    r = await get(port, '/sub/../index.js');  // stays inside: refused all the same (no ".." at all)
    assert.equal(r.status, 403);
    assert.equal((await get(port, '/missing.js')).status, 404);
    assert.equal((await get(port, '/index.wasm', 'POST')).status, 405);

    for (const p of ['/../root-secret.txt', '/../outside/secret.txt', '/sub/../../root-secret.txt',
      '/..%2froot-secret.txt', '/%2e%2e/root-secret.txt', '/%2E%2E%2Froot-secret.txt',
      '/sub/..%2f..%2froot-secret.txt', '/..\\root-secret.txt', '/%5c..%5croot-secret.txt',
      '/index.html%00.txt', '/%zz', '/link.txt', '/linkdir/secret.txt', `/${encodeURIComponent(path.join(dir, 'root-secret.txt'))}`]) {
      r = await get(port, p);
      assert.ok(r.status === 403 || r.status === 404, `${p} gave ${r.status}`);
      assert.ok(!r.body.includes('SECRET'), `${p} leaked the file`);
    }
    // An absolute path in the request is still under the root.
    r = await get(port, `//${path.join(dir, 'root-secret.txt').replace(/^\//, '')}`);
    assert.ok(!r.body.includes('SECRET'));
  } finally {
    child.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('bad options are a usage error', async () => {
  const { dir, root } = fixture();
  try {
    for (const args of [[root, '--port', 'x'], [root, '--port', '70000'], [], [root, '--bogus'], [path.join(dir, 'nope')]]) {
      await assert.rejects(start(args), (e) => e.code === 2, JSON.stringify(args));
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('dotfiles are refused and a file that cannot be read is a 500', async () => {
  const { dir, root } = fixture();
  fs.mkdirSync(path.join(root, '.git'));
  fs.writeFileSync(path.join(root, '.git', 'config'), 'SECRET');
  fs.writeFileSync(path.join(root, '.env'), 'SECRET');
  fs.writeFileSync(path.join(root, 'sub', '.hidden'), 'SECRET');
  fs.symlinkSync(path.join(root, '.env'), path.join(root, 'env.txt'));
  fs.writeFileSync(path.join(root, 'locked.js'), 'var x;');
  // Root reads any file whatever its mode, so the failing read is stood in.
  const open = (file, flags, done) =>
    path.basename(file) === 'locked.js' ? done(Object.assign(new Error('EACCES'), { code: 'EACCES' })) : fs.open(file, flags, done);
  const server = (await import(serverUrl)).makeServer(root, { open });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  try {
    for (const p of ['/.env', '/.git/config', '/sub/.hidden', '/%2eenv', '/env.txt']) {
      const r = await get(port, p);
      assert.equal(r.status, 403, `${p} gave ${r.status}`);
      assert.ok(!r.body.includes('SECRET'), `${p} leaked the file`);
    }
    for (const method of ['GET', 'HEAD']) {
      const r = await get(port, '/locked.js', method);
      assert.equal(r.status, 500, `${method} gave ${r.status}`);
    }
    assert.equal((await get(port, '/index.js')).status, 200);
  } finally {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
