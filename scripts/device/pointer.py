#!/usr/bin/env python3
"""A finger on the emulated validator's display, through QEMU's usb-tablet.

    pointer.py <QMP socket> tap X Y [HOLD]      press, hold (0.12 s), release
    pointer.py <QMP socket> swipe X1 Y1 X2 Y2   press, move in steps, release

X and Y are pixels of the 480x800 display. The tablet takes absolute
positions from 0 to 32767 over the whole display (QMP input-send-event with
"abs" events); the monitor's mouse_move would move a relative mouse only.
"""
import json
import socket
import sys
import time

WIDTH, HEIGHT = 480, 800
ABS_MAX = 32767


class Qmp:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        self.file = self.sock.makefile("rwb")
        self._answer()  # the greeting
        self.command("qmp_capabilities")

    def _answer(self):
        while True:
            line = self.file.readline()
            if not line:
                raise RuntimeError("QMP connection closed")
            message = json.loads(line)
            # Events (a reset, a shutdown) may come between a command and its answer.
            if "event" not in message:
                return message

    def command(self, name, **arguments):
        request = {"execute": name}
        if arguments:
            request["arguments"] = arguments
        self.file.write(json.dumps(request).encode() + b"\n")
        self.file.flush()
        answer = self._answer()
        if "error" in answer:
            raise RuntimeError(f"{name}: {answer['error'].get('desc', answer['error'])}")
        return answer.get("return")

    def events(self, *events):
        self.command("input-send-event", events=list(events))


def axis(value, size):
    # libinput maps 0..32767 onto 0..size (exclusive): the pixel's centre.
    return max(0, min(ABS_MAX, round((value + 0.5) * (ABS_MAX + 1) / size)))


def move(x, y):
    return ({"type": "abs", "data": {"axis": "x", "value": axis(x, WIDTH)}},
            {"type": "abs", "data": {"axis": "y", "value": axis(y, HEIGHT)}})


def button(down):
    return {"type": "btn", "data": {"down": down, "button": "left"}}


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    qmp = Qmp(argv[1])
    action, numbers = argv[2], [float(a) for a in argv[3:]]
    if action == "tap" and len(numbers) in (2, 3):
        x, y = numbers[:2]
        hold = numbers[2] if len(numbers) == 3 else 0.12
        # The pointer comes to the place first: a press that arrives with the
        # move is taken where the pointer was.
        qmp.events(*move(x, y))
        time.sleep(0.05)
        qmp.events(button(True))
        time.sleep(hold)
        qmp.events(button(False))
    elif action == "swipe" and len(numbers) == 4:
        x1, y1, x2, y2 = numbers
        qmp.events(*move(x1, y1))
        time.sleep(0.05)
        qmp.events(button(True))
        steps = 12
        for step in range(1, steps + 1):
            time.sleep(0.03)
            qmp.events(*move(x1 + (x2 - x1) * step / steps, y1 + (y2 - y1) * step / steps))
        time.sleep(0.05)
        qmp.events(button(False))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
