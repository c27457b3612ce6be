'use strict';
// Reads the generator's manifest.json: what was muxed into every file.
const fs = require('fs');
const path = require('path');

function loadManifest(folder) {
  const file = path.join(folder, 'manifest.json');
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (e) {
    throw new Error(`cannot read ${file} (did conformance_generate run?): ${e.message}`);
  }
  const manifest = JSON.parse(text);
  for (const entry of manifest.files) entry.path = path.join(folder, entry.name);
  return manifest;
}

// The longest packet duration of the file: the tolerance "within one frame".
function frameMs(entry) {
  return Math.max(1, ...entry.tracks.map((t) => t.frame_ms || 0));
}

module.exports = { loadManifest, frameMs };
