#!/usr/bin/env node
// A static server on 127.0.0.1 for the page's folder, as any web host would
// serve it: files by path, nothing else. Used by ./run web, the replay driver and
// the tests.
//   node serve.js FOLDER [PORT]   serves FOLDER (PORT 0: any free port) and
//                                 prints its address
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.css': 'text/css; charset=utf-8',
};

// Resolves with the server and its address once it listens. `refuse(urlPath)`
// may name paths the server answers with that status instead (the tests' bad
// cases).
function serve(folder, { port = 0, refuse = () => 0 } = {}) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const refused = refuse(urlPath);
    if (refused) {
      response.writeHead(refused, { 'Content-Type': 'text/plain' });
      response.end(`refused: ${urlPath}\n`);
      return;
    }
    let file = path.join(root, urlPath);
    if (!file.startsWith(root + path.sep) && file !== root) {
      response.writeHead(403).end();
      return;
    }
    if (urlPath.endsWith('/'))
      file = path.join(file, 'index.html');
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not found\n');
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': data.length,
        'Cache-Control': 'no-cache',
      });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const address = `http://127.0.0.1:${server.address().port}/`;
      resolve({ server, address, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

module.exports = { serve };

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    process.stderr.write('usage: serve.js FOLDER [PORT]\n');
    process.exit(2);
  }
  serve(folder, { port: Number(port || 0) }).then(({ address }) => {
    process.stdout.write(`Morvane is at ${address} (Ctrl+C stops the server)\n`);
  }, (error) => {
    process.stderr.write(`serve.js: ${error.message}\n`);
    process.exit(1);
  });
}
