'use strict';
// What the conformance pages read from a <video> element, shared by them:
// window.conformanceVideo.nextEvent(video, name, what) resolves on the
// event and rejects on a media error or after a timeout;
// presentedFrameTime(video, timeoutMs) resolves to the media time of the
// next frame the compositor shows (null when none comes: the same frame is
// shown again); readPicture(video, layout) analyses the frame shown.
(() => {
  const EVENT_TIMEOUT_MS = 15000;

  function describeError(error) {
    return error ? { code: error.code, message: error.message } : null;
  }

  function nextEvent(video, name, what) {
    return new Promise((resolve, reject) => {
      const cleanup = () => {
        clearTimeout(timer);
        video.removeEventListener(name, onEvent);
        video.removeEventListener('error', onError);
      };
      const onEvent = () => { cleanup(); resolve(); };
      const onError = () => {
        cleanup();
        const e = describeError(video.error);
        reject(new Error(`${what}: MediaError ${e.code} "${e.message}"`));
      };
      const timer = setTimeout(() => {
        cleanup();
        reject(new Error(`${what}: no "${name}" event within ${EVENT_TIMEOUT_MS} ms`
          + ` (readyState ${video.readyState}, networkState ${video.networkState})`));
      }, EVENT_TIMEOUT_MS);
      video.addEventListener(name, onEvent);
      video.addEventListener('error', onError);
    });
  }

  function presentedFrameTime(video, timeoutMs) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(null), timeoutMs);
      video.requestVideoFrameCallback((now, meta) => {
        clearTimeout(timer);
        resolve(meta.mediaTime);
      });
    });
  }

  function readPicture(video, layout) {
    const canvas = document.createElement('canvas');
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(video, 0, 0);
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    return window.conformancePicture.analyse(data, canvas.width, canvas.height, layout);
  }

  window.conformanceVideo = { describeError, nextEvent, presentedFrameTime, readPicture };
})();
