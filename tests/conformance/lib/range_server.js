'use strict';
// A static HTTP server on 127.0.0.1 that answers byte-range requests, so
// the browser can seek in a file without reading it from the start.
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Transform } = require('stream');

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webm': 'video/webm',
  '.mkv': 'video/x-matroska',
  '.mpd': 'application/dash+xml',
  '.vtt': 'text/vtt; charset=utf-8',
};

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a file of `size` bytes:
// [first, last], null for a range that cannot be satisfied, undefined for
// a header this server does not take (the whole file is sent then).
function parseRange(header, size) {
  const m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!m || (m[1] === '' && m[2] === '')) return undefined;
  let first;
  let last;
  if (m[1] === '') {
    first = Math.max(0, size - Number(m[2]));
    last = size - 1;
  } else {
    first = Number(m[1]);
    last = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  }
  if (first > last || first >= size) return null;
  return [first, last];
}

// Pieces of at least this size, one every PACE_MS at most: a timer cannot
// pace much finer.
const MIN_PIECE = 4096;
const PACE_MS = 10;

// Passes the bytes on at about `bytesPerSecond`.
function throttle(bytesPerSecond) {
  const CHUNK = Math.max(MIN_PIECE, Math.round((bytesPerSecond * PACE_MS) / 1000));
  const pauseMs = (CHUNK * 1000) / bytesPerSecond;
  return new Transform({
    transform(chunk, encoding, done) {
      const parts = [];
      for (let at = 0; at < chunk.length; at += CHUNK) parts.push(chunk.subarray(at, at + CHUNK));
      const next = () => {
        if (parts.length === 0) {
          done();
          return;
        }
        this.push(parts.shift());
        setTimeout(next, pauseMs);
      };
      next();
    },
  });
}

// `roots` maps a URL prefix ("/files/") to a folder. Resolves to
// { url, close(), requests, throttled } once listening. `requests.log`
// lists every request for a file as { path, first, last, ranged, sent }
// (whole-file requests have first 0 and no range; `sent` counts the bytes
// of the body sent so far, which is less than asked for when the reader
// stopped reading); paths in `throttled` (a Map of
// path to bytes per second) are sent slowly, so a reader that wants a
// later part soon must ask for it with a range.
function startServer(roots) {
  const requests = { log: [] };
  const throttled = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const prefix = Object.keys(roots).find((p) => url.pathname.startsWith(p));
    const name = prefix && decodeURIComponent(url.pathname.slice(prefix.length));
    if (!name || name.includes('/') || name.startsWith('.')) {
      res.writeHead(404).end();
      return;
    }
    const file = path.join(roots[prefix], name);
    fs.stat(file, (err, stat) => {
      if (err || !stat.isFile()) {
        res.writeHead(404).end();
        return;
      }
      const headers = {
        'Content-Type': CONTENT_TYPES[path.extname(name)] || 'application/octet-stream',
        'Accept-Ranges': 'bytes',
        'Cache-Control': 'no-store',
      };
      const range = req.headers.range ? parseRange(req.headers.range, stat.size) : undefined;
      if (range === null) {
        res.writeHead(416, { ...headers, 'Content-Range': `bytes */${stat.size}` }).end();
        return;
      }
      const [first, last] = range || [0, stat.size - 1];
      const entry = { path: url.pathname, first, last, ranged: Boolean(range), sent: 0 };
      requests.log.push(entry);
      headers['Content-Length'] = String(stat.size === 0 ? 0 : last - first + 1);
      if (range) headers['Content-Range'] = `bytes ${first}-${last}/${stat.size}`;
      res.writeHead(range ? 206 : 200, headers);
      if (req.method === 'HEAD' || stat.size === 0) {
        res.end();
        return;
      }
      let body = fs.createReadStream(file, { start: first, end: last });
      body.on('error', () => res.destroy());
      if (throttled.has(url.pathname)) body = body.pipe(throttle(throttled.get(url.pathname)));
      res.on('close', () => body.destroy());
      body.on('data', (chunk) => { entry.sent += chunk.length; });
      body.pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}`,
        requests,
        throttled,
        close: () => new Promise((done) => {
          server.closeAllConnections();
          server.close(() => done());
        }),
      });
    });
  });
}

module.exports = { startServer, parseRange, throttle };
