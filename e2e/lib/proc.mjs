// The process tree of a program under test or measurement, read from /proc.
import { readdirSync, readFileSync } from 'node:fs';

// Process `root` and all its descendants (the web and network processes of a web view), each as
// { pid, comm, fields }: the command name as the kernel keeps it (at most 15 characters) and the
// fields of /proc/<pid>/stat after it, so fields[1] is the parent and fields[11] and fields[12] the
// user and system time in clock ticks.
export function processTree(root) {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const end = stat.lastIndexOf(')');
      procs.set(Number(name), { comm: stat.slice(stat.indexOf('(') + 1, end), fields: stat.slice(end + 2).split(' ') });
    } catch {
      // Gone meanwhile.
    }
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
