// The WebAssembly cockpit (build/web/web/korvanel.js) under Node.js: its C
// API wrapped for the parity check and the page's own tests.
//
//   const c = await openCockpit('build/web/web/korvanel.js');
//   c.open(text, 'scenarios/demo/00-panel.json');   // throws with panelhost run's message
//   c.fly('scenarios/flights/10-engine-start.csv', csvText);   // optional: a recorded flight under it
//   while (c.step()) { c.lines(); c.draw(false); c.audio(); }
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

export async function openCockpit(jsPath) {
  const require = createRequire(import.meta.url);
  const factory = require(resolve(jsPath));
  const m = await factory();
  const api = {
    open: m.cwrap('kv_open', 'number', ['string', 'string']),
    message: m.cwrap('kv_message', 'string', []),
    warnings: m.cwrap('kv_warnings', 'string', []),
    step: m.cwrap('kv_step', 'number', []),
    lines: m.cwrap('kv_lines', 'string', []),
    frames: m.cwrap('kv_frames', 'number', []),
    click: m.cwrap('kv_click', 'number', ['string', 'number', 'number', 'number', 'number']),
    width: m.cwrap('kv_width', 'number', []),
    height: m.cwrap('kv_height', 'number', []),
    draw: m.cwrap('kv_draw', 'number', ['number']),
    layout: m.cwrap('kv_layout', 'string', []),
    fly: m.cwrap('kv_fly', 'number', ['string']),
    audio: m.cwrap('kv_audio', 'number', []),
    audioFrames: m.cwrap('kv_audio_frames', 'number', []),
  };
  return {
    open(text, name) {
      const code = api.open(text, name);
      if (code !== 0) throw Object.assign(new Error(api.message()), { code });
      return api.warnings();
    },
    // True while frames run; the lines the step wrote are in lines().
    step() {
      const r = api.step();
      if (r < 0) throw new Error(api.message());
      return r === 1;
    },
    // A recorded flight under the open scenario, before its first frame: the
    // file at `path` in the module's file system (`text`, when given, is
    // written there first).
    fly(path, text) {
      if (text !== undefined) {
        m.FS.mkdirTree(path.replace(/\/[^/]*$/, '') || '/');
        m.FS.writeFile(path, text);
      }
      if (api.fly(path) !== 0) throw new Error(api.message());
    },
    // What the sound device played since the last call (16-bit stereo
    // samples, a copy; empty when nothing new).
    audio() {
      const at = api.audio();
      return at === 0 ? new Int16Array(0) : new Int16Array(m.HEAPU8.buffer.slice(at, at + api.audioFrames() * 4));
    },
    lines: () => api.lines(),
    frames: () => api.frames(),
    click(gauge, area, x = 0, y = 0, repeats = 0) {
      if (api.click(gauge, area, x, y, repeats) !== 0) throw new Error(api.message());
      return api.lines();
    },
    width: () => api.width(),
    height: () => api.height(),
    layout: () => JSON.parse(api.layout()),
    // The cockpit as RGBA bytes (a copy), width x height.
    draw(night) {
      const at = api.draw(night ? 1 : 0);
      if (at === 0) throw new Error(api.message() || 'nothing to draw before the first frame');
      return m.HEAPU8.slice(at, at + api.width() * api.height() * 4);
    },
  };
}
