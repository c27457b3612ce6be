'use strict';
// Finds a reader's program: the one a setting names, else the first of
// its names on PATH.
const fs = require('fs');
const path = require('path');

function isExecutable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch (e) {
    return false;
  }
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir || '.', name);
    if (isExecutable(candidate)) return candidate;
  }
  return null;
}

// `setting`: an environment variable that may name the program; a name it
// gives that is no executable file is an error, not a reason to look
// further. Resolves to the path, or null when nothing is found.
function findExecutable(names, setting) {
  const chosen = setting ? process.env[setting] : undefined;
  if (chosen) {
    if (!isExecutable(chosen)) throw new Error(`${setting}=${chosen} is no executable file`);
    return chosen;
  }
  return names.map(onPath).find((p) => p !== null) || null;
}

module.exports = { findExecutable };
