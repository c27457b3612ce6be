'use strict';
// Plays a file through a MediaSource the way a web site's player feeds one:
// window.conformanceMse(wanted) fetches wanted.url whole, appends it to one
// SourceBuffer in pieces of wanted.chunkBytes (each after the previous
// one's updateend), reads what was buffered, then plays it through and
// records every frame the compositor shows and the number its picture
// spells. Every wait has a timeout.
(() => {
  const STEP_TIMEOUT_MS = 20000;
  // Playing stops when currentTime has not moved for this long.
  const STALL_MS = 4000;
  const POLL_MS = 50;
  const SEEK_FRAME_TIMEOUT_MS = 2000;
  const { describeError, nextEvent, presentedFrameTime, readPicture } = window.conformanceVideo;

  function ranges(timeRanges) {
    const list = [];
    for (let i = 0; i < timeRanges.length; i += 1) {
      list.push([timeRanges.start(i), timeRanges.end(i)]);
    }
    return list;
  }

  function appended(buffer, chunk) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no updateend within ${STEP_TIMEOUT_MS} ms`)),
        STEP_TIMEOUT_MS);
      const done = (failure) => {
        clearTimeout(timer);
        buffer.removeEventListener('updateend', onEnd);
        buffer.removeEventListener('error', onError);
        if (failure) reject(failure);
        else resolve();
      };
      const onEnd = () => done(null);
      const onError = () => done(new Error('the SourceBuffer fired "error"'));
      buffer.addEventListener('updateend', onEnd);
      buffer.addEventListener('error', onError);
      buffer.appendBuffer(chunk);
    });
  }

  async function append(obs, buffer, bytes, chunkBytes) {
    for (let at = 0; at < bytes.byteLength; at += chunkBytes) {
      try {
        await appended(buffer, bytes.slice(at, at + chunkBytes));
      } catch (e) {
        obs.appendFailure = `appending bytes ${at}-${Math.min(at + chunkBytes, bytes.byteLength) - 1}:`
          + ` ${e.message}`;
        return;
      }
      obs.appendedBytes = Math.min(at + chunkBytes, bytes.byteLength);
      obs.appends += 1;
    }
  }

  // Records each presented frame: its media time and the number it shows.
  function watchFrames(video, wanted, obs) {
    let watching = true;
    const onFrame = (now, meta) => {
      if (!watching) return;
      const picture = readPicture(video, wanted.picture);
      obs.frames.push({ t: Math.round(meta.mediaTime * 1e6) / 1e6, code: picture.code,
        presented: meta.presentedFrames });
      video.requestVideoFrameCallback(onFrame);
    };
    video.requestVideoFrameCallback(onFrame);
    return () => { watching = false; };
  }

  async function playThrough(video, wanted, obs) {
    const stop = wanted.hasVideo ? watchFrames(video, wanted, obs) : () => {};
    const started = performance.now();
    const limitMs = (Number.isFinite(video.duration) ? video.duration * 1000 : 0) / wanted.rate
      + STEP_TIMEOUT_MS;
    let last = -1;
    let lastMoved = performance.now();
    try {
      await video.play();
      for (;;) {
        await new Promise((resolve) => setTimeout(resolve, POLL_MS));
        if (video.error || video.ended) break;
        if (video.currentTime !== last) {
          last = video.currentTime;
          lastMoved = performance.now();
        } else if (performance.now() - lastMoved > STALL_MS) {
          obs.stalledAt = video.currentTime;
          break;
        }
        if (performance.now() - started > limitMs) {
          obs.stalledAt = video.currentTime;
          break;
        }
      }
    } catch (e) {
      obs.playFailure = `${e.name}: ${e.message}`;
    }
    // The last frame's callback may come after "ended".
    await new Promise((resolve) => setTimeout(resolve, 200));
    stop();
    obs.endTime = video.currentTime;
    obs.ended = video.ended;
    if (video.getVideoPlaybackQuality) {
      const q = video.getVideoPlaybackQuality();
      obs.quality = { total: q.totalVideoFrames, dropped: q.droppedVideoFrames };
    }
  }

  // The compositor of a headless browser may skip a frame now and then
  // while playing; each frame number in `codes` that playing did not show
  // is looked for again by seeking to its time (`timeOf(code)`, seconds).
  async function seekToMissing(video, wanted, obs) {
    const shown = new Set(obs.frames.map((f) => f.code));
    video.pause();
    for (let n = 0; n < wanted.frameCount; n += 1) {
      if (shown.has(n)) continue;
      const time = (Math.floor((n * 1000) / wanted.fps) + 0.5) / 1000;
      const seeked = nextEvent(video, 'seeked', `seeking to ${time} s`);
      const frame = presentedFrameTime(video, SEEK_FRAME_TIMEOUT_MS);
      video.currentTime = time;
      try {
        await seeked;
      } catch (e) {
        obs.seekFailure = e.message;
        return;
      }
      const t = await frame;
      obs.seekedFrames.push({ n, t, code: readPicture(video, wanted.picture).code });
    }
  }

  // wanted: { url, type, chunkBytes, hasVideo, play, rate, picture,
  // frameCount, fps (of a video showing frame numbers 0 .. frameCount-1) }.
  window.conformanceMse = async (wanted) => {
    const obs = { events: [], appends: 0, appendedBytes: 0, frames: [], seekedFrames: [] };
    const t0 = performance.now();
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    for (const name of ['loadedmetadata', 'waiting', 'stalled', 'ended', 'error']) {
      video.addEventListener(name, () => obs.events.push(
        `${name}@${video.currentTime.toFixed(3)}+${Math.round(performance.now() - t0)}ms`));
    }
    document.getElementById('stage').replaceChildren(video);
    try {
      if (!window.MediaSource || !MediaSource.isTypeSupported(wanted.type)) {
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
      await append(obs, buffer, bytes, wanted.chunkBytes);
      obs.sourceBuffered = ranges(buffer.buffered);
      if (!obs.appendFailure && source.readyState === 'open') source.endOfStream();
      obs.buffered = ranges(video.buffered);
      obs.duration = Number.isFinite(video.duration) ? video.duration : String(video.duration);
      obs.videoWidth = video.videoWidth;
      obs.videoHeight = video.videoHeight;
      if (wanted.play && !obs.appendFailure && !video.error) {
        video.playbackRate = wanted.rate;
        await playThrough(video, wanted, obs);
        if (wanted.frameCount && !video.error) await seekToMissing(video, wanted, obs);
      }
    } catch (e) {
      obs.failure = e.message;
    }
    obs.mediaError = describeError(video.error);
    return obs;
  };
})();
