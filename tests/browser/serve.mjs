// `panelhost serve` started and stopped by a browser check: its own server,
// on a free port (or the port it had, to come back on), stopped by its PID.
import { spawn } from 'node:child_process';

// Resolves to {url, port, child} once the server prints its address; throws
// with its error output when it ends first or takes over `ms`.
export function startServe(panelhost, args, { port = 0, ms = 20000 } = {}) {
  const child = spawn(panelhost, ['serve', '--port', String(port), ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error(`serve printed no address in ${ms} ms: ${err}`)); }, ms);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/[^ \n]*/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[0], port: Number(new URL(m[0]).port), child, stderr: () => err });
      }
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`serve ended (status ${code}) before printing its address: ${err}`)); });
  });
}

// Stops a server by its PID and waits until it has ended.
export function stopServe(server) {
  const { child } = server;
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => { child.once('exit', () => resolve()); process.kill(child.pid, 'SIGTERM'); });
}

// A server started again on the port it had. Another program may take the
// port in the moment between: tried again for a few seconds.
export async function restartServe(panelhost, args, port, ms = 10000) {
  const until = Date.now() + ms;
  for (;;) {
    try {
      return await startServe(panelhost, args, { port });
    } catch (e) {
      if (Date.now() > until) throw e;
      await new Promise((r) => setTimeout(r, 200));
    }
  }
}
