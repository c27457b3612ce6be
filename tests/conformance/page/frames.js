'use strict';
// Reads a file's video frame by frame: window.conformanceFrames(wanted)
// seeks to each of wanted.times (seconds) in turn, waits for the frame
// shown there and reads the frame number its picture spells. Every wait
// has a timeout.
(() => {
  const FRAME_TIMEOUT_MS = 2000;
  const { nextEvent, presentedFrameTime, readPicture } = window.conformanceVideo;

  // wanted: { url, times, picture (layout) }; resolves to { codes,
  // frameTimes, duration } or { failure }.
  window.conformanceFrames = async (wanted) => {
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    document.getElementById('stage').replaceChildren(video);
    const loaded = nextEvent(video, 'loadeddata', 'loading the file');
    video.src = wanted.url;
    const result = { codes: [], frameTimes: [] };
    try {
      await loaded;
      result.duration = video.duration;
      for (const time of wanted.times) {
        const seeked = nextEvent(video, 'seeked', `seeking to ${time} s`);
        const frame = presentedFrameTime(video, FRAME_TIMEOUT_MS);
        video.currentTime = time;
        await seeked;
        result.frameTimes.push(await frame);
        result.codes.push(readPicture(video, wanted.picture).code);
      }
    } catch (e) {
      result.failure = e.message;
    }
    if (video.error) result.failure = `MediaError ${video.error.code} "${video.error.message}"`;
    return result;
  };
})();
