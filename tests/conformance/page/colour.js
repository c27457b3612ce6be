'use strict';
// Reads the colour space of the frames a file's video shows:
// window.conformanceColour(url) plays the file until a frame is presented
// (requestVideoFrameCallback), then takes that frame as a VideoFrame and
// gives its colorSpace. Where the browser lacks either, the result says
// what it exposes. Every wait has a timeout.
(() => {
  const WAIT_MS = 10000;

  function within(promise, what) {
    return Promise.race([promise, new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error(`${what} did not happen within ${WAIT_MS} ms`)), WAIT_MS);
    })]);
  }

  // resolves to { exposes, colorSpace, format, width, height } or { exposes, failure }
  window.conformanceColour = async (url) => {
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    document.getElementById('stage').replaceChildren(video);
    const result = {
      exposes: {
        requestVideoFrameCallback: 'requestVideoFrameCallback' in HTMLVideoElement.prototype,
        VideoFrame: typeof VideoFrame === 'function',
      },
    };
    try {
      const loaded = new Promise((resolve, reject) => {
        video.addEventListener('loadeddata', resolve, { once: true });
        video.addEventListener('error', () => reject(new Error(
          `MediaError ${video.error ? `${video.error.code} "${video.error.message}"` : ''}`)),
        { once: true });
      });
      video.src = url;
      await within(loaded, 'loading the file');
      if (result.exposes.requestVideoFrameCallback) {
        const presented = new Promise((resolve) => video.requestVideoFrameCallback(resolve));
        await video.play();
        await within(presented, 'presenting a frame');
        video.pause();
      }
      if (!result.exposes.VideoFrame) {
        result.failure = 'the browser exposes no VideoFrame';
        return result;
      }
      const frame = new VideoFrame(video);
      result.colorSpace = frame.colorSpace.toJSON();
      result.format = frame.format;
      result.width = frame.displayWidth;
      result.height = frame.displayHeight;
      frame.close();
    } catch (e) {
      result.failure = e.message;
    }
    return result;
  };
})();
