'use strict';
// Plays files through the MediaSource page (page/mse.html) and says what a
// viewer would have missed: the buffered ranges, the frames never shown,
// the errors and what the browser logged meanwhile.
const PAGE_TIMEOUT_MS = 30000;
const RUN_MARGIN_MS = 60000;

// The MediaSource page in a new tab of `running` (a launched browser).
async function openMsePage(running, serverUrl) {
  const page = await running.openPage(`${serverUrl}/page/mse.html`);
  const started = Date.now();
  while (await page.evaluate('typeof window.conformanceMse') !== 'function') {
    if (Date.now() - started > PAGE_TIMEOUT_MS) {
      throw new Error(`the MediaSource page did not load within ${PAGE_TIMEOUT_MS} ms;`
        + ` page messages: ${page.messages.join(' | ') || 'none'}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return page;
}

// wanted: { url, type, chunkBytes, hasVideo, play, rate, picture }; the
// page's observation with the messages the page logged while it ran.
async function playThroughMse(page, wanted, durationS) {
  const from = page.messages.length;
  const obs = await page.evaluate(`window.conformanceMse(${JSON.stringify(wanted)})`,
    (durationS * 1000) / (wanted.rate || 1) + RUN_MARGIN_MS);
  obs.messages = page.messages.slice(from);
  return obs;
}

// The frame numbers 0 .. frames-1 that neither playing nor seeking to
// their time showed, as ranges "a-b".
function framesNeverShown(obs, frames) {
  const shown = new Set(obs.frames.map((f) => f.code));
  for (const f of obs.seekedFrames || []) if (f.code === f.n) shown.add(f.n);
  const missing = [];
  for (let n = 0; n < frames; n += 1) {
    if (shown.has(n)) continue;
    const last = missing[missing.length - 1];
    if (last && last[1] === n - 1) last[1] = n;
    else missing.push([n, n]);
  }
  return missing.map(([a, b]) => (a === b ? `${a}` : `${a}-${b}`));
}

function formatRanges(list) {
  return list ? list.map(([a, b]) => `[${a.toFixed(3)},${b.toFixed(3)}]`).join(' ') : 'none';
}

module.exports = { openMsePage, playThroughMse, framesNeverShown, formatRanges };
