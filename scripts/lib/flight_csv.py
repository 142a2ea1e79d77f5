"""Reads a flight recorded by `panelhost run --record-flight FILE.csv`.

A blank cell means the value did not change since the row before (the
recorder writes only what changed), so each row is filled from the last.
Returns a list of {column: float} rows, time first as "Time".
"""
import csv


def read_flight(path):
    rows = list(csv.reader(open(path)))
    head, prev, flight = rows[0], None, []
    for r in rows[1:]:
        if prev:
            r = [x if x != "" else p for x, p in zip(r, prev)]
        prev = r
        flight.append({h: float(x) for h, x in zip(head, r)})
    return flight
