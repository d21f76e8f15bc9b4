#!/usr/bin/python3
"""Counts the requests one process sends to the X server, on every connection it opens.

The server's RECORD extension hands this program every request of every client as the server
takes it, with the resource base of the client that sent it; the X-Resource extension says which
process each client belongs to. Counting at the server needs nothing of the measured program: it
runs on its own connection as it always does, and the count is of requests, whatever their size.
A client that connects and ends between two lookups of the client list is not attributed (the
program's connections live as long as the program).

Usage: x_requests.py PID
Reads commands on standard input, one a line, and answers each with one line:
  count   the requests PID's clients have sent since recording began
  quit    ends (so does the end of standard input)
Prints "ready" once the recording runs.
"""
import select
import struct
import sys
import threading

from Xlib import X, display
from Xlib.ext import record, res


def requests_in(data):
    """The number of protocol requests in a piece of recorded data (one or more, back to back)."""
    count = 0
    at = 0
    while at + 4 <= len(data):
        length = struct.unpack_from("=H", data, at + 2)[0]
        if length == 0:  # BIG-REQUESTS: the length follows in 32 bits
            if at + 8 > len(data):
                break
            length = struct.unpack_from("=I", data, at + 4)[0]
        count += 1
        if length == 0:
            break
        at += 4 * length
    return max(count, 1)


class Recorder:
    def __init__(self, pid):
        self.pid = pid
        self.lock = threading.Lock()
        self.by_base = {}   # client resource base -> requests recorded
        self.owner = {}     # client resource base -> process id, from X-Resource
        self.control = display.Display()
        self.data = display.Display()
        for name in ("RECORD", "X-Resource"):
            if not self.control.has_extension(name):
                sys.exit("x_requests.py: the X server has no %s extension" % name)
        every = {
            "core_requests": (1, 127),
            "core_replies": (0, 0),
            "ext_requests": (128, 255, 0, 65535),
            "ext_replies": (0, 0, 0, 0),
            "delivered_events": (0, 0),
            "device_events": (0, 0),
            "errors": (0, 0),
            "client_started": False,
            "client_died": False,
        }
        self.context = self.control.record_create_context(0, [record.AllClients], [every])
        self.control.sync()

    def run_recording(self):
        self.data.record_enable_context(self.context, self.recorded)

    def recorded(self, reply):
        if reply.category != record.FromClient:
            return
        n = requests_in(reply.data)
        with self.lock:
            self.by_base[reply.id_base] = self.by_base.get(reply.id_base, 0) + n

    def look_up_clients(self):
        ids = self.control.res_query_client_ids([{"client": 0, "mask": res.LocalClientPIDMask}])
        for entry in ids.ids:
            if entry.spec.mask & res.LocalClientPIDMask and entry.value:
                self.owner[entry.spec.client] = entry.value[0]

    def count(self):
        self.look_up_clients()
        with self.lock:
            return sum(n for base, n in self.by_base.items() if self.owner.get(base) == self.pid)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: x_requests.py PID")
    recorder = Recorder(int(sys.argv[1]))
    threading.Thread(target=recorder.run_recording, daemon=True).start()
    recorder.look_up_clients()
    print("ready", flush=True)
    while True:
        # The client list is read again now and then, so a connection opened later is known
        # while it lives.
        ready, _, _ = select.select([sys.stdin], [], [], 0.5)
        if not ready:
            recorder.look_up_clients()
            continue
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            break
        if line.strip() == "count":
            print(recorder.count(), flush=True)
    recorder.control.record_disable_context(recorder.context)
    recorder.control.sync()


if __name__ == "__main__":
    main()
