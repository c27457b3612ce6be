'use strict';
// Checks the files of the colour conformance (tests/mkvmux_colour_conformance.cmake):
//   node colour_check.js [--no-browser] FOLDER
// FOLDER holds what mkvmux wrote from streams that state their colour:
// hdr10.mkv (HEVC HDR10: BT.2020, PQ, mastering display and light levels in
// its SEI), av1-pq.webm (AV1 10-bit BT.2020 PQ with HDR metadata OBUs) and
// vp9-bt709-full.webm (VP9 BT.709, full range). mediainfo must report each
// file's colour primaries, transfer characteristics, matrix, range, and
// for the HDR ones the mastering display's primaries and luminance, MaxCLL
// and MaxFALL, each found in the container (its "_Source" names it).
// Chromium must show the WebM files' frames in the colour space the files
// state (the colorSpace of a VideoFrame of the presented frame).
const path = require('path');
const { launchChromium } = require('./lib/chromium');
const { mediainfoVersion, mediainfoTracks, problems } = require('./lib/mediainfo');
const { startServer } = require('./lib/range_server');
const { Report, ReaderUnavailable } = require('./lib/report');

const PAGE_TIMEOUT_MS = 30000;
const READ_TIMEOUT_MS = 60000;

const HDR10 = {
  colour_primaries: 'BT.2020',
  transfer_characteristics: 'PQ',
  matrix_coefficients: 'BT.2020 non-constant',
  colour_range: 'Limited',
  BitDepth: '10',
  MasteringDisplay_ColorPrimaries: 'BT.2020',
  MasteringDisplay_Luminance: 'min: 0.0050 cd/m2, max: 1000 cd/m2',
  MaxCLL: '1000',
  MaxFALL: '400',
};
const FILES = [
  { name: 'hdr10.mkv', mediainfo: HDR10 },
  {
    name: 'av1-pq.webm',
    mediainfo: HDR10,
    colorSpace: { primaries: 'bt2020', transfer: 'pq', matrix: 'bt2020-ncl', fullRange: false },
  },
  {
    name: 'vp9-bt709-full.webm',
    mediainfo: {
      colour_primaries: 'BT.709',
      transfer_characteristics: 'BT.709',
      matrix_coefficients: 'BT.709',
      colour_range: 'Full',
      BitDepth: '8',
    },
    colorSpace: { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: true },
  },
];

function checkWithMediainfo(fail, file, expected) {
  const tracks = mediainfoTracks(file);
  for (const problem of problems(tracks)) fail(`mediainfo reports ${problem}`);
  const video = tracks.find((t) => t['@type'] === 'Video');
  if (!video) {
    fail('mediainfo finds no video track');
    return;
  }
  for (const [field, value] of Object.entries(expected)) {
    if (video[field] !== value) {
      fail(`${field}: mediainfo says ${JSON.stringify(video[field])}, the file states`
        + ` ${JSON.stringify(value)}`);
    }
    // What mediainfo also reads from the bitstream must be in the container too.
    const source = video[`${field}_Source`];
    if (source !== undefined && !source.includes('Container')) {
      fail(`${field}: mediainfo finds it in the ${source} only, not in the container`);
    }
  }
}

async function readColour(browser, server, name) {
  const page = await browser.openPage(`${server.url}/page/colour.html`);
  const started = Date.now();
  while (await page.evaluate('typeof window.conformanceColour') !== 'function') {
    if (Date.now() - started > PAGE_TIMEOUT_MS) {
      throw new ReaderUnavailable(`chromium did not load the colour page within`
        + ` ${PAGE_TIMEOUT_MS} ms; page messages: ${page.messages.join(' | ') || 'none'}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const url = `${server.url}/files/${encodeURIComponent(name)}`;
  return page.evaluate(`window.conformanceColour(${JSON.stringify(url)})`, READ_TIMEOUT_MS);
}

function checkColourSpace(fail, read, expected) {
  console.log(`      exposes ${JSON.stringify(read.exposes)}; frame ${read.format}`
    + ` ${read.width}x${read.height}, colorSpace ${JSON.stringify(read.colorSpace)}`);
  if (read.failure) {
    fail(read.failure);
    return;
  }
  for (const [field, value] of Object.entries(expected)) {
    if (read.colorSpace[field] !== value) {
      fail(`colorSpace.${field}: Chromium shows ${JSON.stringify(read.colorSpace[field])},`
        + ` the file states ${JSON.stringify(value)}`);
    }
  }
}

async function main(argv) {
  const browser = argv[0] !== '--no-browser';
  const folder = browser ? argv[0] : argv[1];
  if (!folder) {
    console.error('usage: node colour_check.js [--no-browser] FOLDER');
    return 2;
  }
  console.log(`mediainfo: ${mediainfoVersion()}`);
  const mediainfo = new Report('mediainfo');
  for (const file of FILES) {
    await mediainfo.file(file.name,
      (fail) => checkWithMediainfo(fail, path.join(folder, file.name), file.mediainfo));
  }
  const mediainfoResult = mediainfo.finish();
  if (!browser) return mediainfoResult;

  const server = await startServer({ '/page/': path.join(__dirname, 'page'), '/files/': folder });
  const chromium = await launchChromium();
  console.log(`chromium: ${chromium.version}`);
  const report = new Report('chromium');
  try {
    for (const file of FILES.filter((f) => f.colorSpace)) {
      await report.file(file.name, async (fail) => {
        checkColourSpace(fail, await readColour(chromium, server, file.name), file.colorSpace);
      });
    }
  } finally {
    await chromium.close();
    await server.close();
  }
  return Math.max(mediainfoResult, report.finish());
}

main(process.argv.slice(2)).then((code) => process.exit(code), (e) => {
  console.error(`conformance_colour: ${e instanceof ReaderUnavailable ? '' : 'failed: '}${e.message}`);
  process.exit(1);
});
