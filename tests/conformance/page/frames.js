'use strict';
// Reads a file's video frame by frame: window.conformanceFrames(wanted)
// seeks to each of wanted.times (seconds) in turn, waits for the frame
// shown there and reads the frame number its picture spells. Every wait
// has a timeout.
(() => {
  const STEP_TIMEOUT_MS = 15000;
  const FRAME_TIMEOUT_MS = 2000;

  function waitFor(video, name, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        video.removeEventListener(name, done);
        reject(new Error(`${what}: no "${name}" event within ${STEP_TIMEOUT_MS} ms`));
      }, STEP_TIMEOUT_MS);
      const done = () => {
        clearTimeout(timer);
        video.removeEventListener(name, done);
        resolve();
      };
      video.addEventListener(name, done);
    });
  }

  // The next frame the compositor shows (null when none comes: the same
  // frame is shown again).
  function presentedFrame(video) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(null), FRAME_TIMEOUT_MS);
      video.requestVideoFrameCallback((now, meta) => {
        clearTimeout(timer);
        resolve(meta.mediaTime);
      });
    });
  }

  function readCode(video, layout) {
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(video, 0, 0);
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    return window.conformancePicture.analyse(data, canvas.width, canvas.height, layout).code;
  }

  // wanted: { url, times, picture (layout) }; resolves to { codes,
  // frameTimes, duration } or { failure }.
  window.conformanceFrames = async (wanted) => {
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    document.getElementById('stage').replaceChildren(video);
    const loaded = waitFor(video, 'loadeddata', 'loading the file');
    video.src = wanted.url;
    const result = { codes: [], frameTimes: [] };
    try {
      await loaded;
      result.duration = video.duration;
      for (const time of wanted.times) {
        const seeked = waitFor(video, 'seeked', `seeking to ${time} s`);
        const frame = presentedFrame(video);
        video.currentTime = time;
        await seeked;
        result.frameTimes.push(await frame);
        result.codes.push(readCode(video, wanted.picture));
      }
    } catch (e) {
      result.failure = e.message;
    }
    if (video.error) result.failure = `MediaError ${video.error.code} "${video.error.message}"`;
    return result;
  };
})();
