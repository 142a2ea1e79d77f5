// Parity of the WebAssembly cockpit with panelhost on Linux, for one
// scenario: the trace it writes equals `panelhost run --trace`'s line for
// line, and its picture of each frame that `panelhost run --frames DIR
// --panel` drew is pixel-equal to that PNG. The cockpit draws every frame, as
// a page does (its needles turn at their rate from frame to frame). With
// --flight, a recorded flight flies under the scenario as `run --flight`
// flies it (its trace compared as traces.mjs says); with --audio, the sound the WebAssembly cockpit hands out a frame
// at a time, put end to end, equals the samples of `run --audio`'s WAV.
//
//   node --no-experimental-fetch parity.mjs KORVANEL.JS SCENARIO LINUX_TRACE LINUX_FRAMES_DIR
//        [--flight FLIGHT.csv] [--audio LINUX.wav]
//
// LINUX_FRAMES_DIR `-`: no pictures drawn nor compared.
//
// Prints what it compared; exits 1 naming the first difference of each kind.
import { existsSync, readFileSync } from 'node:fs';
import { openCockpit } from './cockpit.mjs';
import { readPng } from './png.mjs';
import { compareTraces } from './traces.mjs';

// The samples of a 16-bit PCM WAV (its data chunk), as `run --audio` writes it.
function wavSamples(path) {
  const b = readFileSync(path);
  for (let at = 12; at + 8 <= b.length; at += 8 + b.readUInt32LE(at + 4))
    if (b.toString('latin1', at, at + 4) === 'data') {
      const data = b.subarray(at + 8, at + 8 + b.readUInt32LE(at + 4));
      return new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.length));
    }
  throw new Error(`${path}: no data chunk: not a WAV file`);
}

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at < 0 ? undefined : args.splice(at, 2)[1];
};
const flight = option('--flight'), wav = option('--audio');
const [js, scenario, tracePath, framesDir] = args;
if (!framesDir) {
  console.error('usage: node --no-experimental-fetch parity.mjs KORVANEL.JS SCENARIO LINUX_TRACE LINUX_FRAMES_DIR ' +
                '[--flight FLIGHT.csv] [--audio LINUX.wav]');
  process.exit(2);
}
const cockpit = await openCockpit(js);
cockpit.open(readFileSync(scenario, 'utf8'), scenario);
if (flight) cockpit.fly(flight, readFileSync(flight, 'utf8'));
const sound = [];

const web = [];
const problems = [];
const compared = [];
const started = Date.now();
for (;;) {
  const more = cockpit.step();
  web.push(...cockpit.lines().split('\n').filter((l) => l !== ''));
  sound.push(cockpit.audio());
  if (!more) break;
  if (framesDir === '-') continue;   // the trace and the sound alone
  const n = cockpit.frames();
  const png = `${framesDir}/panel-${String(n).padStart(6, '0')}.png`;
  const picture = cockpit.draw(false);
  if (!existsSync(png)) continue;
  const want = readPng(png);
  if (want.w !== cockpit.width() || want.h !== cockpit.height()) {
    problems.push(`frame ${n}: ${png} is ${want.w} x ${want.h}, the WebAssembly picture ${cockpit.width()} x ${cockpit.height()}`);
    continue;
  }
  let differ = 0, first = -1;
  for (let i = 0; i < picture.length; i += 4)
    if (picture[i] !== want.rgba[i] || picture[i + 1] !== want.rgba[i + 1] || picture[i + 2] !== want.rgba[i + 2]) {
      if (first < 0) first = i / 4;
      differ++;
    }
  compared.push(n);
  if (differ > 0) {
    const x = first % want.w, y = Math.floor(first / want.w), o = first * 4;
    problems.push(`frame ${n}: ${differ} pixel(s) differ from ${png}, the first at (${x}, ${y}): ` +
                  `WebAssembly ${[...picture.subarray(o, o + 3)]}, Linux ${[...want.rgba.subarray(o, o + 3)]}`);
  }
}
const traces = compareTraces(tracePath, web, Boolean(flight));
problems.push(...traces.problems);
let heard = '';
if (wav) {
  const got = new Int16Array(sound.reduce((n, a) => n + a.length, 0));
  sound.reduce((at, a) => (got.set(a, at), at + a.length), 0);
  const want = wavSamples(wav);
  let differ = 0, first = -1;
  for (let i = 0; i < Math.max(got.length, want.length); i++)
    if (got[i] !== want[i]) {
      if (first < 0) first = i;
      differ++;
    }
  heard = `; sound ${got.length / 2} frames (Linux ${want.length / 2}), ${differ === 0 ? 'sample-equal' : differ + ' samples differ'}`;
  if (differ > 0)
    problems.push(`sound: ${differ} of ${want.length} samples differ from ${wav}, the first at frame ` +
                  `${Math.floor(first / 2)} (${first / 2 / 44100} s): WebAssembly ${got[first] ?? '(ended)'}, Linux ${want[first] ?? '(ended)'}`);
}
const seconds = ((Date.now() - started) / 1000).toFixed(1);
console.log(`${scenario}: ${web.length} trace lines (Linux ${traces.linux}), ${traces.equal} equal` +
            `${traces.explained ? ' (' + traces.explained + ')' : ''}; ` +
            `${compared.length} pictures compared (frames ${compared.length > 6 ? compared.slice(0, 3).join(', ') + ', ... ' + compared.slice(-2).join(', ') : compared.join(', ')}), ` +
            `${compared.length - problems.filter((p) => p.startsWith('frame')).length} pixel-equal${heard}; ${cockpit.frames()} frames in ${seconds} s`);
for (const p of problems) console.log(`  DIFFERENCE ${p}`);
process.exit(problems.length ? 1 : 0);
