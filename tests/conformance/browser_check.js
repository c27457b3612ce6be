'use strict';
// Plays the files of the conformance matrix in a headless browser:
//   node browser_check.js [--browser chromium|firefox] FILES_FOLDER ARTEFACTS_FOLDER
// Chromium when no browser is named. Every WebM file, and every Matroska
// file whose codecs the browser decodes (lib/browser_checks.js says what is
// checked, lib/browsers.js what each browser decodes). Screenshots of the
// decoded frames are kept in ARTEFACTS_FOLDER.
const { runBrowserChecks } = require('./lib/browser_checks');
const { browserNamed } = require('./lib/browsers');
const { loadManifest } = require('./lib/manifest');
const { ReaderUnavailable } = require('./lib/report');

const USAGE = 'usage: node browser_check.js [--browser chromium|firefox]'
  + ' FILES_FOLDER ARTEFACTS_FOLDER';

let label = 'browser_check';

async function main(argv) {
  let name = 'chromium';
  if (argv[0] === '--browser') {
    name = argv[1];
    argv = argv.slice(2);
  }
  if (argv.length !== 2 || !name) {
    console.error(USAGE);
    return 2;
  }
  const browser = browserNamed(name);
  label = `browser_check (${browser.name})`;
  const manifest = loadManifest(argv[0]);
  return runBrowserChecks(browser, manifest.files, argv[1], manifest.picture);
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`${label}: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
