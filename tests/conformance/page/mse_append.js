'use strict';
// Feeds a file to a MediaSource as a web site's player does:
// window.mseAppend(wanted) fetches wanted.url whole, appends it to one
// SourceBuffer of wanted.type in pieces of wanted.chunkBytes (each after
// the previous one's updateend), ends the stream, plays it through at
// wanted.rate and resolves to what the browser did. Every wait has a
// timeout.
(() => {
  const STEP_TIMEOUT_MS = 20000;
  const STALL_MS = 4000;
  const POLL_MS = 50;

  function ranges(timeRanges) {
    const list = [];
    for (let i = 0; i < timeRanges.length; i += 1) {
      list.push([timeRanges.start(i), timeRanges.end(i)]);
    }
    return list;
  }

  function appended(buffer, chunk) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => done(new Error(`no updateend within ${STEP_TIMEOUT_MS} ms`)),
        STEP_TIMEOUT_MS);
      const onEnd = () => done(null);
      const onError = () => done(new Error('the SourceBuffer fired "error"'));
      function done(failure) {
        clearTimeout(timer);
        buffer.removeEventListener('updateend', onEnd);
        buffer.removeEventListener('error', onError);
        if (failure) reject(failure);
        else resolve();
      }
      buffer.addEventListener('updateend', onEnd);
      buffer.addEventListener('error', onError);
      buffer.appendBuffer(chunk);
    });
  }

  // Plays until the end, an error, or currentTime standing still.
  async function playThrough(video, obs) {
    let last = -1;
    let moved = performance.now();
    await video.play();
    while (!video.ended && !video.error) {
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
      if (video.currentTime !== last) {
        last = video.currentTime;
        moved = performance.now();
      } else if (performance.now() - moved > STALL_MS) {
        obs.stalledAt = video.currentTime;
        return;
      }
    }
  }

  // wanted: { url, type, chunkBytes, rate }.
  window.mseAppend = async (wanted) => {
    const obs = { appends: 0, appendedBytes: 0, events: [] };
    const video = document.createElement('video');
    video.muted = true;
    for (const name of ['loadedmetadata', 'waiting', 'ended', 'error']) {
      video.addEventListener(name, () => obs.events.push(`${name}@${video.currentTime.toFixed(3)}`));
    }
    document.getElementById('stage').replaceChildren(video);
    try {
      if (!MediaSource.isTypeSupported(wanted.type)) {
        throw new Error(`MediaSource does not take ${wanted.type}`);
      }
      const source = new MediaSource();
      const opened = new Promise((resolve) => source.addEventListener('sourceopen', resolve,
        { once: true }));
      video.src = URL.createObjectURL(source);
      await opened;
      const buffer = source.addSourceBuffer(wanted.type);
      const response = await fetch(wanted.url);
      if (!response.ok) throw new Error(`fetching ${wanted.url} gave HTTP ${response.status}`);
      const bytes = await response.arrayBuffer();
      obs.fileBytes = bytes.byteLength;
      for (let at = 0; at < bytes.byteLength; at += wanted.chunkBytes) {
        const end = Math.min(at + wanted.chunkBytes, bytes.byteLength);
        try {
          await appended(buffer, bytes.slice(at, end));
        } catch (e) {
          obs.appendFailure = `appending bytes ${at}-${end - 1}: ${e.message}`;
          break;
        }
        obs.appends += 1;
        obs.appendedBytes = end;
      }
      obs.buffered = ranges(buffer.buffered);
      if (!obs.appendFailure && source.readyState === 'open') source.endOfStream();
      obs.duration = Number.isFinite(video.duration) ? video.duration : String(video.duration);
      obs.videoWidth = video.videoWidth;
      obs.videoHeight = video.videoHeight;
      obs.textTracks = video.textTracks.length;
      if (!obs.appendFailure && !video.error) {
        video.playbackRate = wanted.rate;
        await playThrough(video, obs);
      }
      obs.endTime = video.currentTime;
      obs.ended = video.ended;
    } catch (e) {
      obs.failure = e.message;
    }
    obs.mediaError = video.error ? { code: video.error.code, message: video.error.message } : null;
    return obs;
  };
})();
