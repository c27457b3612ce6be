'use strict';
// Plays one file in a <video> element and reports what the browser did:
// window.conformanceMeasure(wanted) resolves to an observation record; the
// Node driver compares it with what was muxed. Every wait has a timeout.
(() => {
  const STEP_TIMEOUT_MS = 15000;
  const POLL_MS = 20;
  // How far currentTime must move while playing, in seconds.
  const ADVANCE_S = 0.5;

  const { describeError, nextEvent, presentedFrameTime, readPicture } = window.conformanceVideo;

  // Resolves once test() holds; rejects after the timeout or on a media error.
  function until(video, test, what) {
    return new Promise((resolve, reject) => {
      const started = performance.now();
      const poll = () => {
        if (video.error) {
          const e = describeError(video.error);
          reject(new Error(`${what}: MediaError ${e.code} "${e.message}"`));
        } else if (test()) {
          resolve();
        } else if (performance.now() - started > STEP_TIMEOUT_MS) {
          reject(new Error(`${what}: not reached within ${STEP_TIMEOUT_MS} ms`
            + ` (currentTime ${video.currentTime}, readyState ${video.readyState},`
            + ` paused ${video.paused})`));
        } else {
          setTimeout(poll, POLL_MS);
        }
      };
      poll();
    });
  }

  async function play(video, obs) {
    await until(video, () => !video.paused && video.readyState >= 3, 'muted autoplay');
    const from = video.currentTime;
    const wallStart = performance.now();
    await until(video, () => video.currentTime >= from + ADVANCE_S || video.ended,
      'playing: currentTime advancing');
    obs.advance = { from, to: video.currentTime, wallMs: Math.round(performance.now() - wallStart) };
  }

  // Seeks while paused; resolves with the media time of the frame shown
  // there (null for a file without video).
  async function seekTo(video, seconds, hasVideo, what) {
    video.pause();
    const seeked = nextEvent(video, 'seeked', what);
    const frame = hasVideo ? presentedFrameTime(video, STEP_TIMEOUT_MS) : Promise.resolve(null);
    video.currentTime = seconds;
    await seeked;
    return frame;
  }

  async function seek(video, wanted, obs) {
    const frameTime = await seekTo(video, wanted.seekTo, wanted.hasVideo, `seeking to ${wanted.seekTo} s`);
    obs.seek = { target: wanted.seekTo, currentTime: video.currentTime, frameTime };
    if (wanted.hasVideo) obs.picture = readPicture(video, wanted.picture);
  }

  async function playOnAfterSeek(video, obs) {
    const from = video.currentTime;
    await video.play();
    await until(video, () => video.currentTime >= from + ADVANCE_S / 2 || video.ended,
      'playing on after the seek');
    video.pause();
    obs.afterSeek = { from, to: video.currentTime };
  }

  // Above this a sample is part of the tone (which peaks at 0.25).
  const AUDIBLE = 0.05;
  // Shorter stretches of sound give no pitch.
  const MIN_SOUND_S = 0.1;
  // The rate the browser decodes to; it resamples whatever the file holds.
  const DECODE_RATE = 48000;

  // The pitch of one decoded channel: zero crossings over the stretch
  // where it is audible; 0 for silence.
  function pitchOf(samples, rate) {
    let first = -1;
    let last = -1;
    for (let i = 0; i < samples.length; i += 1) {
      if (Math.abs(samples[i]) > AUDIBLE) {
        if (first < 0) first = i;
        last = i;
      }
    }
    if (first < 0 || last - first < rate * MIN_SOUND_S) return 0;
    let crossings = 0;
    for (let i = first + 1; i <= last; i += 1) {
      if ((samples[i - 1] < 0) !== (samples[i] < 0)) crossings += 1;
    }
    return Math.round(crossings / 2 / ((last - first) / rate));
  }

  // Decodes the file's audio whole; resolves to { channels, pitches (Hz,
  // one per channel in the decoder's speaker order) } or { failure }.
  window.conformanceDecodeAudio = async (url) => {
    try {
      const response = await fetch(url);
      if (!response.ok) return { failure: `fetching it gave HTTP ${response.status}` };
      const bytes = await response.arrayBuffer();
      const sound = await new OfflineAudioContext(1, 1, DECODE_RATE).decodeAudioData(bytes);
      const pitches = [];
      for (let c = 0; c < sound.numberOfChannels; c += 1) {
        pitches.push(pitchOf(sound.getChannelData(c), sound.sampleRate));
      }
      return { channels: sound.numberOfChannels, pitches };
    } catch (e) {
      return { failure: `${e.name}: ${e.message}` };
    }
  };

  // wanted: { url, hasVideo, seekTo (s), picture (layout) }
  window.conformanceMeasure = async (wanted) => {
    const obs = { events: [] };
    const t0 = performance.now();
    const mark = (what) => obs.events.push(`[${what} ${Math.round(performance.now() - t0)} ms]`);
    const video = document.createElement('video');
    video.muted = true;
    video.autoplay = true;
    video.preload = 'auto';
    for (const name of ['loadedmetadata', 'loadeddata', 'playing', 'seeking', 'seeked',
      'waiting', 'stalled', 'ended', 'error']) {
      video.addEventListener(name, () => obs.events.push(`${name}@${video.currentTime.toFixed(3)}`));
    }
    document.getElementById('stage').replaceChildren(video);
    const metadata = nextEvent(video, 'loadedmetadata', 'loading the metadata');
    video.src = wanted.url;
    try {
      await metadata;
      obs.duration = Number.isFinite(video.duration) ? video.duration : String(video.duration);
      obs.videoWidth = video.videoWidth;
      obs.videoHeight = video.videoHeight;
      if (wanted.playable) {
        await play(video, obs);
        mark('played');
        await seek(video, wanted, obs);
        mark('seeked');
        await playOnAfterSeek(video, obs);
        mark('played on');
        // Show the frame at the seek target again for the screenshot.
        await seekTo(video, wanted.seekTo, wanted.hasVideo, 'seeking back for the screenshot');
        mark('shown');
      }
    } catch (e) {
      obs.failure = e.message;
    }
    obs.mediaError = describeError(video.error);
    return obs;
  };
})();
