'use strict';
// Plays a WebM file while it is being written: window.streamCheck(url,
// type) fetches url, appends every chunk to a MediaSource SourceBuffer as
// it arrives, plays, and resolves to what the browser did.
(() => {
  const STEP_TIMEOUT_MS = 20000;
  const POLL_MS = 20;

  function appended(buffer, chunk) {
    return new Promise((resolve, reject) => {
      const onEnd = () => { buffer.removeEventListener('error', onError); resolve(); };
      const onError = () => {
        buffer.removeEventListener('updateend', onEnd);
        reject(new Error('the SourceBuffer refused a chunk'));
      };
      buffer.addEventListener('updateend', onEnd, { once: true });
      buffer.addEventListener('error', onError, { once: true });
      buffer.appendBuffer(chunk);
    });
  }

  function until(video, test, what) {
    return new Promise((resolve, reject) => {
      const started = performance.now();
      const poll = () => {
        if (video.error) {
          reject(new Error(`${what}: MediaError ${video.error.code} "${video.error.message}"`));
        } else if (test()) {
          resolve();
        } else if (performance.now() - started > STEP_TIMEOUT_MS) {
          reject(new Error(`${what}: not within ${STEP_TIMEOUT_MS} ms (currentTime`
            + ` ${video.currentTime}, readyState ${video.readyState}, paused ${video.paused})`));
        } else {
          setTimeout(poll, POLL_MS);
        }
      };
      poll();
    });
  }

  window.streamCheck = async (url, type) => {
    const video = document.getElementById('video');
    if (!MediaSource.isTypeSupported(type)) throw new Error(`MediaSource does not take ${type}`);
    const source = new MediaSource();
    video.src = URL.createObjectURL(source);
    await new Promise((resolve) => source.addEventListener('sourceopen', resolve, { once: true }));
    const buffer = source.addSourceBuffer(type);
    const observed = { chunks: 0, bytes: 0, playedWhileStreaming: false };
    video.addEventListener('playing', () => {
      if (observed.ended === undefined) observed.playedWhileStreaming = true;
    });
    video.muted = true;
    video.autoplay = true;
    video.play().catch(() => {});
    const reader = (await fetch(url)).body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      await appended(buffer, value);
      observed.chunks += 1;
      observed.bytes += value.length;
    }
    observed.ended = true;
    source.endOfStream();
    if (video.paused) await video.play();
    await until(video, () => video.ended || video.currentTime >= video.duration - 0.3,
      'playing to the end');
    observed.currentTime = video.currentTime;
    observed.duration = video.duration;
    observed.videoWidth = video.videoWidth;
    observed.videoHeight = video.videoHeight;
    observed.buffered = [];
    for (let i = 0; i < buffer.buffered.length; i += 1) {
      observed.buffered.push([buffer.buffered.start(i), buffer.buffered.end(i)]);
    }
    return observed;
  };
})();
