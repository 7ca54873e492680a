// The process tree of a program under measurement, read from /proc.
import { readdirSync, readFileSync } from 'node:fs';

// Process `root` and all its descendants (the web and network processes of a web view), each as
// { pid, fields }: the fields of /proc/<pid>/stat after the command name, so fields[1] is the
// parent and fields[11] and fields[12] the user and system time in clock ticks.
export function processTree(root) {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      procs.set(Number(name), stat.slice(stat.lastIndexOf(')') + 2).split(' '));
    } catch {
      // Gone meanwhile.
    }
  }
  const tree = [];
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    const fields = procs.get(pid);
    if (!fields) continue;
    tree.push({ pid, fields });
    for (const [child, f] of procs) if (Number(f[1]) === pid) todo.push(child);
  }
  return tree;
}
