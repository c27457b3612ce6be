'use strict';
// The Chrome DevTools protocol over the pipe of --remote-debugging-pipe:
// JSON messages, each ended by a NUL byte, commands on the browser's fd 3,
// answers and events on its fd 4.

class CdpPipe {
  constructor(toBrowser, fromBrowser) {
    this.toBrowser = toBrowser;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.closedBecause = null;
    let buffered = '';
    fromBrowser.setEncoding('utf8');
    fromBrowser.on('data', (chunk) => {
      buffered += chunk;
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const text = buffered.slice(0, end);
        buffered = buffered.slice(end + 1);
        this.dispatch(JSON.parse(text));
      }
    });
    fromBrowser.on('close', () => this.close('the browser closed its DevTools pipe'));
    toBrowser.on('error', (e) => this.close(`the DevTools pipe failed: ${e.message}`));
  }

  dispatch(message) {
    if (message.id === undefined) {
      for (const listener of this.listeners) listener(message);
      return;
    }
    const call = this.pending.get(message.id);
    if (!call) return;
    this.pending.delete(message.id);
    clearTimeout(call.timer);
    if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
    else call.resolve(message.result);
  }

  // Sends a command (to a page when sessionId is given); rejects when the
  // browser does not answer within timeoutMs.
  send(method, params = {}, { sessionId, timeoutMs = 30000 } = {}) {
    if (this.closedBecause) return Promise.reject(new Error(`${method}: ${this.closedBecause}`));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from the browser within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, { method, resolve, reject, timer });
      this.toBrowser.write(`${JSON.stringify(message)}\0`);
    });
  }

  // listener(message) for every event ({ method, params, sessionId }).
  onEvent(listener) {
    this.listeners.push(listener);
  }

  close(reason) {
    if (this.closedBecause) return;
    this.closedBecause = reason;
    for (const call of this.pending.values()) {
      clearTimeout(call.timer);
      call.reject(new Error(`${call.method}: ${reason}`));
    }
    this.pending.clear();
  }
}

module.exports = { CdpPipe };
