// The processes of a program under test or measurement, read from /proc.
import { readdirSync, readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

// The command name and the fields of /proc/<pid>/stat after it, or null once the process is gone.
// The name is cut at its last ')' because it may itself hold parentheses and spaces.
function readStat(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const end = stat.lastIndexOf(')');
    return { comm: stat.slice(stat.indexOf('(') + 1, end), fields: stat.slice(end + 2).split(' ') };
  } catch {
    return null;
  }
}

function allPids() {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number);
}

// Process `root` and all its descendants (the web and network processes of a web view), each as
// { pid, comm, fields }: the command name as the kernel keeps it (at most 15 characters) and the
// fields of /proc/<pid>/stat after it, so fields[0] is the state, fields[1] the parent, fields[11]
// and fields[12] the user and system time in clock ticks and fields[19] the start time.
export function processTree(root) {
  const procs = new Map();
  for (const pid of allPids()) {
    const proc = readStat(pid);
    if (proc) procs.set(pid, proc);
  }
  const tree = [];
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    const proc = procs.get(pid);
    if (!proc) continue;
    tree.push({ pid, ...proc });
    for (const [child, p] of procs) if (Number(p.fields[1]) === pid) todo.push(child);
  }
  return tree;
}

// A process as { pid, start, comm }, the start time telling it from a later process that the kernel
// gave the same pid; null when there is no such process.
export function processAt(pid) {
  const proc = readStat(pid);
  return proc ? { pid, start: proc.fields[19], comm: proc.comm } : null;
}

// Whether that process still runs. A zombie has ended: it only waits for its parent, and a
// reparented one may wait forever where PID 1 reaps nobody (as in many containers).
export function isRunning({ pid, start }) {
  const proc = readStat(pid);
  return proc !== null && proc.fields[19] === start && proc.fields[0] !== 'Z' && proc.fields[0] !== 'X';
}

// Every process whose environment holds `entry` ("NAME=value"). A program's helpers inherit its
// environment, so they are found by it even after their parent has died and they were reparented.
// Processes of other users are found only by root.
export function processesWith(entry) {
  const found = [];
  for (const pid of allPids()) {
    let environ;
    try {
      environ = readFileSync(`/proc/${pid}/environ`, 'latin1');
    } catch {
      continue;
    }
    if (!environ.split('\0').includes(entry)) continue;
    const proc = processAt(pid);
    if (proc) found.push(proc);
  }
  return found;
}

// Kills the program `root` ({ pid, start }, as processAt gave it) with every process it started,
// and resolves once all of them have ended. They are the program's process tree, read before any
// signal (once the program is dead its helpers belong to another parent), and every process whose
// environment holds `entry`, which also finds helpers that outlived a program that had already
// ended, and those started while the others were being killed. WebKit's web and network processes
// go on writing in the data folder for a moment after their program died, so a test that removes
// the folder first must wait here.
export async function endProcesses({ root = null, entry = null, timeout = 15000 }) {
  const known = new Map();
  const note = (proc) => { if (!known.has(proc.pid) || known.get(proc.pid).start !== proc.start) known.set(proc.pid, proc); };
  const deadline = Date.now() + timeout;
  for (;;) {
    if (root && isRunning(root)) {
      for (const p of processTree(root.pid)) note({ pid: p.pid, start: p.fields[19], comm: p.comm });
    }
    if (entry) processesWith(entry).forEach(note);
    const left = [...known.values()].filter(isRunning);
    if (left.length === 0) return;
    if (Date.now() > deadline) {
      throw new Error(`still running ${timeout} ms after SIGKILL: ${left.map((p) => `${p.comm} (${p.pid})`).join(', ')}`);
    }
    for (const { pid } of left) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Ended meanwhile.
      }
    }
    await sleep(50);
  }
}
