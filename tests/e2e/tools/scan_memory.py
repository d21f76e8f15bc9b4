#!/usr/bin/python3
"""Counts texts in the memory of a running process.

Usage: scan_memory.py PID NAME=TEXT...

Reads every readable mapping listed in /proc/PID/maps through /proc/PID/mem and prints, for each
NAME, one line "NAME UTF8_COUNT WIDE_COUNT", the wide count adding UTF-16LE and UTF-32LE copies
(the text field keeps its characters 32 bits wide). Needs the right to trace the process (root, or
the same user with a dumpable process). Exits 2 when no mapping could be read at all.
"""
import re
import sys


def regions(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            # The kernel's own pages can't be read through mem.
            if "r" not in fields[1] or name in ("[vvar]", "[vsyscall]"):
                continue
            yield start, end


def main():
    pid = int(sys.argv[1])
    needles = {}
    for arg in sys.argv[2:]:
        name, _, text = arg.partition("=")
        needles[name] = (text.encode("utf-8"), text.encode("utf-16-le"), text.encode("utf-32-le"))
    counts = {name: [0, 0, 0] for name in needles}
    readable = 0
    # Overlap between chunks so a text across a boundary is seen once.
    longest = max((len(b) for pair in needles.values() for b in pair), default=1)
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for start, end in regions(pid):
            position, tail = start, b""
            while position < end:
                size = min(1 << 22, end - position)
                try:
                    mem.seek(position)
                    chunk = mem.read(size)
                except OSError:
                    break
                readable += 1
                data = tail + chunk
                for name, encodings in needles.items():
                    for i, needle in enumerate(encodings):
                        counts[name][i] += len(re.findall(re.escape(needle), data))
                        # Matches lying wholly inside the carried tail were counted already.
                        if tail:
                            counts[name][i] -= len(re.findall(re.escape(needle), tail))
                tail = data[-(longest - 1):] if longest > 1 else b""
                position += size
    if readable == 0:
        print("no memory of the process could be read", file=sys.stderr)
        return 2
    for name, (utf8, utf16, utf32) in counts.items():
        print(f"{name} {utf8} {utf16 + utf32}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
