// A WebAssembly cockpit's trace against `panelhost run --trace`'s, line for
// line. Under a recorded flight the host works out the radios with the C
// library's sin, cos, atan2 and hypot, whose last bit is emscripten's (musl's)
// there and glibc's on Linux: those traces are compared as
// scripts/lib/trace_compare.py --explain web-flight says (numbers less than a
// billionth apart set aside, counted; no text, colour, visibility or sound).
//
//   const t = compareTraces(linuxPath, webLines, flown);
//   t.equal (lines equal as they are), t.explained (what was set aside), t.problems
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const compareScript = fileURLToPath(new URL('../../scripts/lib/trace_compare.py', import.meta.url));

export function compareTraces(linuxPath, web, flown, side = 'webassembly') {
  const linux = readFileSync(linuxPath, 'utf8').split('\n').filter((l) => l !== '');
  const problems = [];
  let differ = 0;
  for (let i = 0; i < Math.max(linux.length, web.length); i++)
    if (linux[i] !== web[i] && differ++ === 0 && !flown)
      problems.push(`trace line ${i + 1} differs:\n  Linux:       ${linux[i] ?? '(none: the trace ended)'}\n` +
                    `  WebAssembly: ${web[i] ?? '(none: the trace ended)'}`);
  if (differ > 1 && !flown) problems.push(`${differ} trace lines differ in all`);
  let explained = '';
  if (flown && differ > 0) {
    const mine = `${linuxPath}.${side}.jsonl`;
    writeFileSync(mine, web.map((l) => l + '\n').join(''));
    const r = spawnSync('python3', [compareScript, linuxPath, mine, '--explain', 'web-flight'], { encoding: 'utf8' });
    explained = r.stdout.trim().replace(/^[^:]*: /, '');
    if (r.status !== 0) problems.push(`the traces differ past the radios' rounding:\n${r.stdout}${r.stderr}`);
  }
  return { linux: linux.length, web: web.length, equal: Math.max(linux.length, web.length) - differ, explained, problems };
}
