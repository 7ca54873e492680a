// Packs PNG images into one .ico file, each image stored as PNG in the given order.
// Usage: node make-ico.mjs <out.ico> <size>:<file.png> ...
import { readFileSync, writeFileSync } from 'node:fs';

const [out, ...imageArgs] = process.argv.slice(2);
if (!out || imageArgs.length === 0) {
  console.error('usage: node make-ico.mjs <out.ico> <size>:<file.png> ...');
  process.exit(2);
}
const images = imageArgs.map((arg) => {
  const [size, file] = arg.split(/:(.*)/s);
  return { size: Number(size), data: readFileSync(file) };
});

const header = Buffer.alloc(6 + 16 * images.length);
header.writeUInt16LE(0, 0);
header.writeUInt16LE(1, 2); // icon
header.writeUInt16LE(images.length, 4);
let offset = header.length;
images.forEach(({ size, data }, i) => {
  const at = 6 + 16 * i;
  header.writeUInt8(size >= 256 ? 0 : size, at); // 0 stands for 256
  header.writeUInt8(size >= 256 ? 0 : size, at + 1);
  header.writeUInt8(0, at + 2); // no palette
  header.writeUInt8(0, at + 3);
  header.writeUInt16LE(1, at + 4); // planes
  header.writeUInt16LE(32, at + 6); // bits per pixel
  header.writeUInt32LE(data.length, at + 8);
  header.writeUInt32LE(offset, at + 12);
  offset += data.length;
});
writeFileSync(out, Buffer.concat([header, ...images.map((i) => i.data)]));
