#!/usr/bin/env node
// Serves the page's folder on 127.0.0.1 with the headers that make the page cross-origin
// isolated (so that it may compute on threads) and prints its address.
//   node serve.js FOLDER [--port N] [--no-isolation]
// --port 0 (the default is 8640) takes any free port; --no-isolation leaves the two
// headers out, as a plain static server would.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};

function parseArguments(argv) {
  const options = { folder: null, port: 8640, isolation: true };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--port' && i + 1 < argv.length) {
      options.port = Number(argv[++i]);
    } else if (argv[i] === '--no-isolation') {
      options.isolation = false;
    } else if (options.folder === null && !argv[i].startsWith('--')) {
      options.folder = argv[i];
    } else {
      return null;
    }
  }
  const portValid = Number.isInteger(options.port) && options.port >= 0 && options.port <= 65535;
  return options.folder !== null && portValid ? options : null;
}

const options = parseArguments(process.argv.slice(2));
if (options === null) {
  console.error('usage: serve.js FOLDER [--port N] [--no-isolation]');
  process.exit(2);
}
const root = path.resolve(options.folder);

const server = http.createServer((request, response) => {
  const headers = { 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
  if (options.isolation) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
  }
  const fail = (status, text) => {
    response.writeHead(status, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
    response.end(`${text}\n`);
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405, 'method not allowed');
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    return fail(400, 'bad address');
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  // Nothing outside the folder, whatever the address says.
  if (file !== root && !file.startsWith(root + path.sep)) return fail(404, 'not found');
  fs.stat(file, (error, stat) => {
    if (error || !stat.isFile()) return fail(404, 'not found');
    response.writeHead(200, {
      ...headers,
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Content-Length': stat.size,
    });
    if (request.method === 'HEAD') return response.end();
    fs.createReadStream(file).pipe(response);
  });
});

server.on('error', (error) => {
  console.error(`serve.js: ${error.message}`);
  process.exit(1);
});
server.listen(options.port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  });
}
