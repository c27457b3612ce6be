'use strict';
// Seeks the way a viewer does, each time in a <video> element of its own
// that loads the file afresh:
// window.conformanceSeeks(wanted) seeks to each of wanted.times (seconds)
// once the metadata is there and reads the frame shown;
// window.conformanceFirstSeek(wanted) seeks to wanted.target at the
// moment the metadata arrives and measures how long `seeked` takes, then
// stops the loading; window.conformanceEnd(wanted) plays the last
// wanted.lastS seconds and reads where playing ended. Every wait has a
// timeout.
(() => {
  const FRAME_TIMEOUT_MS = 3000;
  const { describeError, nextEvent, presentedFrameTime, readPicture } = window.conformanceVideo;

  function freshVideo(url) {
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    document.getElementById('stage').replaceChildren(video);
    video.src = url;
    return video;
  }

  // Stops the element's loading, so that it reads no more of the file.
  function unload(video) {
    video.removeAttribute('src');
    video.load();
  }

  // wanted: { url, times, hasVideo, picture }; resolves to one record per
  // time: { target, currentTime, frameTime, code } or { target, failure }.
  window.conformanceSeeks = async (wanted) => {
    const results = [];
    for (const target of wanted.times) {
      const video = freshVideo(wanted.url);
      const result = { target };
      try {
        await nextEvent(video, 'loadedmetadata', 'loading the metadata');
        const seeked = nextEvent(video, 'seeked', `seeking to ${target} s`);
        const frame = wanted.hasVideo ? presentedFrameTime(video, FRAME_TIMEOUT_MS) : null;
        video.currentTime = target;
        await seeked;
        result.currentTime = video.currentTime;
        if (wanted.hasVideo) {
          result.frameTime = await frame;
          result.code = readPicture(video, wanted.picture).code;
        }
      } catch (e) {
        result.failure = e.message;
      }
      const error = describeError(video.error);
      if (error) result.failure = `MediaError ${error.code} "${error.message}"`;
      unload(video);
      results.push(result);
    }
    return results;
  };

  // wanted: { url, target, hasVideo, picture }; resolves to { seekMs (from
  // the seek to "seeked"), duration, currentTime, frameTime, code } or
  // with a failure.
  window.conformanceFirstSeek = async (wanted) => {
    const video = freshVideo(wanted.url);
    const result = { target: wanted.target };
    let seekStart = 0;
    let frame = null;
    const seeked = nextEvent(video, 'seeked', `seeking to ${wanted.target} s`);
    video.addEventListener('loadedmetadata', () => {
      result.duration = video.duration;
      if (wanted.hasVideo) frame = presentedFrameTime(video, FRAME_TIMEOUT_MS);
      seekStart = performance.now();
      video.currentTime = wanted.target;
    }, { once: true });
    try {
      await seeked;
      result.seekMs = Math.round(performance.now() - seekStart);
      result.currentTime = video.currentTime;
      if (frame) {
        result.frameTime = await frame;
        result.code = readPicture(video, wanted.picture).code;
      }
    } catch (e) {
      result.failure = e.message;
    }
    const error = describeError(video.error);
    if (error) result.failure = `MediaError ${error.code} "${error.message}"`;
    unload(video);
    return result;
  };
  // wanted: { url, lastS }; resolves to { duration, endTime (currentTime
  // once "ended" came) } or with a failure.
  window.conformanceEnd = async (wanted) => {
    const video = freshVideo(wanted.url);
    const result = {};
    try {
      await nextEvent(video, 'loadedmetadata', 'loading the metadata');
      result.duration = video.duration;
      const seeked = nextEvent(video, 'seeked', 'seeking near the end');
      video.currentTime = Math.max(0, video.duration - wanted.lastS);
      await seeked;
      const ended = nextEvent(video, 'ended', 'playing to the end');
      await video.play();
      await ended;
      result.endTime = video.currentTime;
      result.durationAtEnd = video.duration;
    } catch (e) {
      result.failure = e.message;
    }
    const error = describeError(video.error);
    if (error) result.failure = `MediaError ${error.code} "${error.message}"`;
    unload(video);
    return result;
  };
})();
