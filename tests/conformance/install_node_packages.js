'use strict';
// Installs the Node packages the readers need (package-lock.json beside
// this script) into a folder of the build tree:
//   node install_node_packages.js FOLDER
// Packages go to FOLDER/node_modules exactly as the lock file lists them
// (npm ci), taken from npm's cache where it has them and without running
// any package's install scripts. A folder already holding what the lock
// file lists is left alone, so a second run needs no network.
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const LABEL = 'conformance_node_packages';
const MANIFESTS = ['package.json', 'package-lock.json'];
// Records which lock file the installed packages came from.
const STAMP = '.installed-from-lock.json';
const NPM_TIMEOUT_MS = 240000;
const NPM_OUTPUT_KEPT = 4000;
const NPM_HINT = 'MATROSKAENC_WITH_READERS=1 scripts/install-deps.sh installs it';

function readText(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (e) {
    return null;
  }
}

// Every package the lock file names is in node_modules, and node_modules
// came from this lock file.
function upToDate(folder, lock) {
  const modules = path.join(folder, 'node_modules');
  if (readText(path.join(modules, STAMP)) !== lock) return false;
  return Object.keys(JSON.parse(lock).packages).filter((p) => p !== '')
    .every((p) => fs.existsSync(path.join(folder, p, 'package.json')));
}

function runNpm(folder) {
  return spawnSync('npm', ['ci', '--prefer-offline', '--ignore-scripts', '--no-audit',
    '--no-fund', '--loglevel=error'], {
    cwd: folder,
    encoding: 'utf8',
    timeout: NPM_TIMEOUT_MS,
    env: { ...process.env, PUPPETEER_SKIP_DOWNLOAD: '1' },
  });
}

function main(argv) {
  if (argv.length !== 1) {
    console.error('usage: node install_node_packages.js FOLDER');
    return 2;
  }
  const folder = path.resolve(argv[0]);
  const lock = readText(path.join(__dirname, 'package-lock.json'));
  if (lock === null) {
    console.error(`${LABEL}: ${path.join(__dirname, 'package-lock.json')} cannot be read`);
    return 1;
  }
  if (upToDate(folder, lock)) {
    console.log(`${LABEL}: ${folder}/node_modules is up to date`);
    return 0;
  }
  fs.mkdirSync(folder, { recursive: true });
  for (const name of MANIFESTS) {
    fs.copyFileSync(path.join(__dirname, name), path.join(folder, name));
  }
  const run = runNpm(folder);
  if (run.error) {
    const why = run.error.code === 'ENOENT' ? `npm was not found (${NPM_HINT})` : run.error.message;
    console.error(`${LABEL}: the readers' Node packages could not be installed: ${why}`);
    return 1;
  }
  if (run.status !== 0) {
    const said = `${run.stdout}${run.stderr}`.trim().slice(-NPM_OUTPUT_KEPT);
    console.error(`${LABEL}: the readers' Node packages could not be installed into ${folder}:`
      + ` npm ci exited with ${run.signal || `status ${run.status}`}\n${said}`);
    return 1;
  }
  fs.writeFileSync(path.join(folder, 'node_modules', STAMP), lock);
  console.log(`${LABEL}: installed ${Object.keys(JSON.parse(lock).packages).length - 1} packages`
    + ` into ${folder}/node_modules`);
  return 0;
}

process.exit(main(process.argv.slice(2)));
