#!/usr/bin/python3
"""Counts texts, and any few characters in a row of them, in the memory of a running process.

Usage: scan_memory.py [--where] PID NAME=TEXT...

Reads every readable mapping listed in /proc/PID/maps through /proc/PID/mem (but files mapped
read-only: programs and libraries) and prints, for each NAME, one line

    NAME UTF8_COUNT WIDE_COUNT WINDOWS COVERED/LENGTH PLACES

UTF8_COUNT and WIDE_COUNT count whole copies of the text (the wide count adds UTF-16LE and
UTF-32LE copies: SFML's strings and the text field keep their characters 32 bits wide). A copy
cut short still gives the secret away, so every window of the text (four characters in a row in
UTF-32, six in UTF-8 and UTF-16: see FORMS) is looked for too: WINDOWS is how many were found,
COVERED how many of the LENGTH characters lie in a found one, PLACES which (1-based ranges, such
as 3-16; "-" for none). With --where first, each window found is also listed on standard error:
its form, address and mapping, to tell where a copy lives. Needs the right to trace the process
(root, or the same user with a dumpable process). Exits 2 when no mapping could be read at all.
"""
import re
import sys

# Name of each form, its codec, the bytes of one unit (every character here fits one unit) and
# the characters of a window. Four characters are sixteen bytes in UTF-32, but only four and
# eight in UTF-8 and UTF-16, and runs that short of random letters turn up by chance in the
# pictures and binary data of a program's memory: measured against the vault, one window of four
# random letters in 350 in UTF-8 and in 900 in UTF-16, one in 25,000 in UTF-32. Six characters
# showed none in 5,700 windows.
FORMS = (("utf8", "utf-8", 1, 6), ("utf16", "utf-16-le", 2, 6), ("utf32", "utf-32-le", 4, 4))
CHUNK = 1 << 22


def regions(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            # The kernel's own pages can't be read through mem.
            if "r" not in fields[1] or name in ("[vvar]", "[vsyscall]"):
                continue
            # A file mapped without write access holds the file's bytes, no text of this run's;
            # the libraries' own text would now and then match four random characters.
            if "w" not in fields[1] and name.startswith("/"):
                continue
            yield start, end, name


class Form:
    """What is looked for in one encoding: each text whole, and each of its windows."""

    def __init__(self, codec, unit, window, texts):
        self.unit = unit
        self.whole = {name: text.encode(codec) for name, text in texts.items()}
        # Window bytes -> (name, index of its first character) for every text holding it.
        self.windows = {}
        units = set()
        for name, text in texts.items():
            size = min(window, len(text))
            for i in range(len(text) - size + 1):
                self.windows.setdefault(text[i:i + size].encode(codec), []).append((name, i, size))
            for c in text:
                units.add(c.encode(codec))
        self.lengths = sorted({len(w) for w in self.windows})
        # Runs of the texts' own characters, at least a window long: nothing else can hold a
        # window, and memory holds few such runs, so only they are searched for the windows.
        # The first unit stands alone so the search can skip ahead to its possible first bytes.
        any_unit = b"(?:" + b"|".join(re.escape(u) for u in sorted(units)) + b")"
        shortest = min(window, min((len(t) for t in texts.values()), default=window))
        self.runs = re.compile(any_unit + any_unit + b"{%d,}" % max(shortest - 1, 0)) if units else None

    def longest(self):
        return max([len(b) for b in self.whole.values()] + self.lengths + [1])

    def search(self, data, base, found_windows, found_whole, where=None):
        if self.runs is None:
            return
        for run in self.runs.finditer(data):
            text, at = run.group(), base + run.start()
            for size in self.lengths:
                for i in range(0, len(text) - size + 1, self.unit):
                    for owner in self.windows.get(text[i:i + size], ()):
                        found_windows.add(owner)
                        if where is not None:
                            where.add((owner, at + i))
            for name, whole in self.whole.items():
                i = text.find(whole)
                while i >= 0:
                    found_whole.add((name, at + i))
                    i = text.find(whole, i + self.unit)


def places(covered):
    spans, start, last = [], None, None
    for i in sorted(covered):
        if start is None:
            start = last = i
        elif i == last + 1:
            last = i
        else:
            spans.append((start, last))
            start = last = i
    if start is not None:
        spans.append((start, last))
    return ",".join(f"{a + 1}-{b + 1}" if a != b else f"{a + 1}" for a, b in spans) or "-"


def main():
    args = sys.argv[1:]
    listing = bool(args) and args[0] == "--where"
    if listing:
        args = args[1:]
    pid = int(args[0])
    texts = {}
    for arg in args[1:]:
        name, _, text = arg.partition("=")
        texts[name] = text
    forms = {label: Form(codec, unit, window, texts) for label, codec, unit, window in FORMS}
    found_windows = {label: set() for label in forms}
    found_whole = {label: set() for label in forms}
    readable = 0
    # Chunks overlap by the longest text so a copy across a boundary is seen; copies are counted
    # by address, so one seen from both sides counts once.
    overlap = max(form.longest() for form in forms.values())
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for start, end, mapping in regions(pid):
            position, tail = start, b""
            while position < end:
                size = min(CHUNK, end - position)
                try:
                    mem.seek(position)
                    chunk = mem.read(size)
                except OSError:
                    break
                readable += 1
                data = tail + chunk
                # Untouched pages read as zeros: nothing to find there.
                if data.strip(b"\0"):
                    for label, form in forms.items():
                        where = set() if listing else None
                        form.search(data, position - len(tail), found_windows[label], found_whole[label], where)
                        for (name, index, length), address in sorted(where or ()):
                            print(f"{name} characters {index + 1}-{index + length} in {label} at {address:#x} "
                                  f"({mapping or 'anonymous'})", file=sys.stderr)
                tail = data[-(overlap - 1):] if overlap > 1 else b""
                position += size
    if readable == 0:
        print("no memory of the process could be read", file=sys.stderr)
        return 2
    for name, text in texts.items():
        whole = {label: sum(1 for owner, _ in found_whole[label] if owner == name) for label in forms}
        windows = set()
        for label in forms:
            windows |= {(label, i, length) for owner, i, length in found_windows[label] if owner == name}
        covered = {i + k for _, i, length in windows for k in range(length)}
        print(f"{name} {whole['utf8']} {whole['utf16'] + whole['utf32']} {len(windows)} "
              f"{len(covered)}/{len(text)} {places(covered)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
