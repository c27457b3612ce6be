'use strict';
// Plays a DASH manifest with a DASH player from npm (dash.js or
// shaka-player) and reports what it showed: window.dashCheck(wanted)
// starts playing, seeks to each of wanted.seeks while playing (switching
// the video rendition after the first seek), reads the frame shown after
// each seek and the subtitle cues the player's text track has active, and
// plays on to the end. A wait that runs out, or a position that stops
// moving while playing, is a stall. Every wait has a timeout.
(() => {
  const STEP_TIMEOUT_MS = 15000;
  // Longer without progress while playing is a stall.
  const STALL_MS = 4000;
  const POLL_MS = 20;
  // How far playing must move on after a seek before the cues are read.
  const PLAY_ON_S = 0.3;
  const { describeError, nextEvent, presentedFrameTime, readPicture } = window.conformanceVideo;

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`the player script ${url} did not load`));
      document.head.appendChild(script);
    });
  }

  // Resolves once test() holds; rejects after the timeout, on a media
  // error, or when the position stands still for STALL_MS while playing.
  function until(video, test, what, obs) {
    return new Promise((resolve, reject) => {
      const started = performance.now();
      let lastTime = video.currentTime;
      let lastMove = started;
      const poll = () => {
        const now = performance.now();
        if (video.currentTime !== lastTime) {
          lastTime = video.currentTime;
          lastMove = now;
        }
        const buffered = [];
        for (let i = 0; i < video.buffered.length; i += 1) {
          buffered.push(`${video.buffered.start(i).toFixed(3)}-${video.buffered.end(i).toFixed(3)}`);
        }
        const state = `(currentTime ${video.currentTime.toFixed(3)}, duration ${video.duration},`
          + ` buffered ${buffered.join(' ') || 'nothing'}, readyState ${video.readyState},`
          + ` paused ${video.paused}, ended ${video.ended}, player errors:`
          + ` ${obs.errors.join('; ') || 'none'})`;
        if (video.error) {
          const e = describeError(video.error);
          reject(new Error(`${what}: MediaError ${e.code} "${e.message}"`));
        } else if (test()) {
          resolve();
        } else if (!video.paused && now - lastMove > STALL_MS) {
          reject(new Error(`${what}: stalled for ${STALL_MS} ms ${state}`));
        } else if (now - started > STEP_TIMEOUT_MS) {
          reject(new Error(`${what}: not reached within ${STEP_TIMEOUT_MS} ms ${state}`));
        } else {
          setTimeout(poll, POLL_MS);
        }
      };
      poll();
    });
  }

  // The two players behind one interface: start(), videoHeights(),
  // switchVideo() (to a rendition not playing now), and the errors they
  // report, pushed into obs.errors.
  const PLAYERS = {
    async dashjs(video, manifest, obs) {
      await loadScript('/players/dashjs/dash.all.min.js');
      const player = window.dashjs.MediaPlayer().create();
      player.updateSettings({ debug: { logLevel: 1 }, streaming: { text: { defaultEnabled: true } } });
      player.on(window.dashjs.MediaPlayer.events.ERROR, (e) => {
        obs.errors.push(`dash.js error ${JSON.stringify(e.error || e)}`);
      });
      player.on(window.dashjs.MediaPlayer.events.PLAYBACK_ERROR, (e) => {
        obs.errors.push(`dash.js playback error ${JSON.stringify(e.error || e)}`);
      });
      player.initialize(video, manifest, true);
      return {
        textTracks: () => player.getTracksFor('text').length,
        videoHeights: () => player.getRepresentationsByType('video').map((r) => r.height),
        switchVideo() {
          player.updateSettings({ streaming: { abr: { autoSwitchBitrate: { video: false } } } });
          const all = player.getRepresentationsByType('video');
          const now = player.getCurrentRepresentationForType('video');
          const other = all.findIndex((r) => !now || r.id !== now.id);
          player.setRepresentationForTypeByIndex('video', other, true);
          return all[other].height;
        },
        destroy: () => player.destroy(),
      };
    },
    async shaka(video, manifest, obs) {
      await loadScript('/players/shaka/shaka-player.compiled.js');
      window.shaka.polyfill.installAll();
      const player = new window.shaka.Player();
      player.addEventListener('error', (e) => {
        obs.errors.push(`shaka error ${e.detail && e.detail.code} ${JSON.stringify(e.detail && e.detail.data)}`);
      });
      await player.attach(video);
      await player.load(manifest);
      const text = player.getTextTracks();
      if (text.length > 0) player.selectTextTrack(text[0]);
      video.play().catch(() => {});
      return {
        textTracks: () => player.getTextTracks().length,
        videoHeights: () => player.getVariantTracks().map((t) => t.height),
        switchVideo() {
          player.configure({ abr: { enabled: false } });
          const tracks = player.getVariantTracks();
          const active = tracks.find((t) => t.active);
          const other = tracks.find((t) => !active || t.height !== active.height);
          player.selectVariantTrack(other, true);
          return other.height;
        },
        destroy: () => player.destroy(),
      };
    },
  };

  // The cues the page's text tracks hold active now, as
  // { start, end, text } (text without markup).
  function activeCues(video) {
    const cues = [];
    for (const track of video.textTracks) {
      if (track.mode === 'disabled' || !track.activeCues) continue;
      for (const cue of track.activeCues) {
        cues.push({ start: cue.startTime, end: cue.endTime, text: String(cue.text).replace(/<[^>]*>/g, '') });
      }
    }
    return cues;
  }

  // Seeks while paused, so that the frame read is the one shown at the
  // target; then plays on.
  async function readFrameAfterSeek(video, target, wanted, obs, what) {
    video.pause();
    const seeked = nextEvent(video, 'seeked', what);
    const frame = presentedFrameTime(video, STEP_TIMEOUT_MS);
    video.currentTime = target;
    await seeked;
    const mediaTime = await frame;
    const picture = readPicture(video, wanted.picture);
    obs.frames.push({ target, mediaTime, code: picture.code, height: video.videoHeight });
    await video.play();
  }

  // wanted: { player, manifest, seeks (s), picture, switchRendition };
  // resolves to an observation record ({ failure } when a step failed).
  window.dashCheck = async (wanted) => {
    const video = document.createElement('video');
    video.muted = true;
    video.autoplay = true;
    document.getElementById('stage').replaceChildren(video);
    const obs = { errors: [], frames: [], cues: [], switchedTo: null };
    let player = null;
    try {
      player = await PLAYERS[wanted.player](video, wanted.manifest, obs);
      await until(video, () => !video.paused && video.currentTime > wanted.firstCueAt,
        'starting to play', obs);
      obs.cues.push({ time: video.currentTime, active: activeCues(video) });
      obs.textTracks = player.textTracks();
      obs.videoHeights = player.videoHeights();
      for (let i = 0; i < wanted.seeks.length; i += 1) {
        const target = wanted.seeks[i];
        await readFrameAfterSeek(video, target, wanted, obs, `seeking to ${target} s`);
        if (i === 0 && wanted.switchRendition) obs.switchedTo = player.switchVideo();
        await until(video, () => video.currentTime >= target + PLAY_ON_S || video.ended,
          `playing on after the seek to ${target} s`, obs);
        obs.cues.push({ time: video.currentTime, active: activeCues(video) });
      }
      await until(video, () => video.ended, 'playing to the end', obs);
      obs.endedAt = video.currentTime;
      obs.duration = video.duration;
      obs.lastHeight = video.videoHeight;
    } catch (e) {
      obs.failure = e.message;
    }
    if (video.error) obs.failure = `MediaError ${video.error.code} "${video.error.message}"`;
    if (player) await Promise.resolve(player.destroy()).catch(() => {});
    return obs;
  };
})();
