'use strict';
// Plays the files of the conformance matrix in headless Chromium:
//   node browser_check.js FILES_FOLDER ARTEFACTS_FOLDER
// Every WebM file, and every Matroska file whose codecs Chromium decodes
// (lib/browser_checks.js says what is checked). Screenshots of the decoded
// frames are kept in ARTEFACTS_FOLDER.
const { runBrowserChecks } = require('./lib/browser_checks');
const { loadManifest } = require('./lib/manifest');
const { ReaderUnavailable } = require('./lib/report');

async function main(argv) {
  if (argv.length !== 2) {
    console.error('usage: node browser_check.js FILES_FOLDER ARTEFACTS_FOLDER');
    return 2;
  }
  const manifest = loadManifest(argv[0]);
  return runBrowserChecks(manifest.files, argv[1], manifest.picture);
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_browser: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
