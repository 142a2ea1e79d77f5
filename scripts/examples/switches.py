#!/usr/bin/env python3
"""A builder's switch box, in software: drives panelhost's switch lines over UDP.

Start the panel with its switch input, then run this beside it:

    build/default/panelhost/panelhost serve --input udp:5600
    python3 scripts/examples/switches.py demo                # the box's switches and its encoder, once through
    python3 scripts/examples/switches.py encoder --turn 12   # the decision-height knob twelve detents up
    python3 scripts/examples/switches.py send "set 0x3d 250" "click AP1 1"

Each command sends plain lines (docs/hardware-input.md) and prints what
panelhost answers: nothing for a line taken, "error: line N ...: the fix"
for one refused. Python's standard library only: copy it into the program
that reads your own switches and encoders.
"""
import argparse
import socket
import sys
import time

# The box's controls, as a builder wires them: each a push button on one of
# the module's mouse areas (the gauge and the area's index, as
# `panelhost guide` numbers them).
BUTTONS = {
    "gs-test": ("GPWS", 0),   # PULL UP / GS TEST: the GPWS self-test
    "ap": ("AP1", 1),         # autopilot on or off
    "hdg": ("AP1", 2),        # heading mode
    "appr": ("AP1", 3),       # approach mode
    "gear": ("GEAR", 0),      # the gear handle
}
# The decision-height knob, an encoder: one detent is one click on the
# knob's half that turns it that way (5 ft each).
ENCODER_DOWN = ("EADI", 0)
ENCODER_UP = ("EADI", 1)


class Box:
    def __init__(self, to, wait):
        host, _, port = to.rpartition(":")
        self.to = (host or "127.0.0.1", int(port))
        self.wait = wait
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.faults = 0

    def send(self, *lines):
        """Sends the lines in one datagram and prints any answer."""
        self.sock.sendto("\n".join(lines).encode(), self.to)
        print("sent: " + " | ".join(lines))
        self.sock.settimeout(self.wait)
        try:
            while True:
                answer = self.sock.recv(4096).decode(errors="replace")
                self.faults += answer.startswith("error:")
                print("  " + answer)
        except socket.timeout:
            pass

    def button(self, name):
        gauge, area = BUTTONS[name]
        self.send(f"click {gauge} {area}")

    def turn(self, detents):
        gauge, area = ENCODER_UP if detents > 0 else ENCODER_DOWN
        # A fast turn comes as a burst of detents: one line each, one datagram.
        self.send(*[f"click {gauge} {area}"] * abs(detents))


def demo(box, args):
    # The aircraft 500 ft above the ground, gear down, descending at 2,000
    # ft/min: the GPWS calls SINK RATE until the box levels it off.
    box.send("set 0x49 152.4 0x14d 16383", "set 0x41 -2600")
    time.sleep(args.pause)
    box.send("set 0x41 0")
    box.button("gs-test")
    time.sleep(args.pause)
    for name in ("ap", "hdg"):
        box.button(name)
        time.sleep(args.pause)
    box.turn(+8)
    box.turn(-3)
    # A held knob: the DH keeps rising every frame until it is let go.
    box.send(f"press {ENCODER_UP[0]} {ENCODER_UP[1]}")
    time.sleep(args.pause)
    box.send("release")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                epilog="The lines: docs/hardware-input.md. "
                                       "panelhost must have been started with --input udp:PORT.")
    p.add_argument("--to", default="127.0.0.1:5600", metavar="ADDR:PORT",
                   help="where panelhost takes the lines (default 127.0.0.1:5600)")
    p.add_argument("--wait", type=float, default=0.2, metavar="S",
                   help="how long to listen for answers after each datagram (default 0.2 s)")
    sub = p.add_subparsers(dest="command", required=True)
    d = sub.add_parser("demo", help="a few switches and the encoder, once through")
    d.add_argument("--pause", type=float, default=1.0, metavar="S",
                   help="seconds between the box's actions (default 1)")
    e = sub.add_parser("encoder", help="turn the decision-height knob")
    e.add_argument("--turn", type=int, required=True, metavar="N", help="detents: up when positive, down when negative")
    b = sub.add_parser("button", help="push one of the box's buttons")
    b.add_argument("name", choices=sorted(BUTTONS))
    s = sub.add_parser("send", help="send lines as they are written")
    s.add_argument("lines", nargs="+", metavar="LINE")
    args = p.parse_args()

    box = Box(args.to, args.wait)
    if args.command == "demo":
        demo(box, args)
    elif args.command == "encoder":
        box.turn(args.turn)
    elif args.command == "button":
        box.button(args.name)
    else:
        box.send(*args.lines)
    return 1 if box.faults else 0


if __name__ == "__main__":
    sys.exit(main())
