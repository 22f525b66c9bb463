#!/usr/bin/env python3
"""Writes a provisioning record of RECORDS lines for SENSORS sensors to stdout, as `provision
--record` writes them: each sensor's serial number comes back about RECORDS/SENSORS times, on
one of sixteen links, mostly passing. The same arguments always give the same bytes.

    make_record.py RECORDS SENSORS > line.jsonl
"""
import random
import sys

RESULTS = [("ok", 0)] * 92 + [("reset-by-sensor", 4)] * 3 + [("mismatch", 6)] * 2 + \
    [("refused-firmware", 3), ("failed", 1), ("failed", 5)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    records, sensors = int(sys.argv[1]), int(sys.argv[2])
    if not 1 <= sensors <= 65536:
        sys.exit("SENSORS is 1 to 65536: serial numbers are 16 bits")
    rng = random.Random(4711)
    out = sys.stdout
    lines = []
    for n in range(records):
        serial = n % sensors if n < sensors else rng.randrange(sensors)
        result, code = rng.choice(RESULTS)
        # A start every 250 ms from 2026-03-02T08:00:00.000Z: ten million records end in March.
        seconds, millis = divmod(8 * 3600 * 1000 + n * 250, 1000)
        minutes, second = divmod(seconds, 60)
        hours, minute = divmod(minutes, 60)
        days, hour = divmod(hours, 24)
        time = f"2026-03-{2 + days:02d}T{hour:02d}:{minute:02d}:{second:02d}.{millis:03d}Z"
        # A sensor's own link, and now and then a spare one.
        rack = 99 if rng.random() < 0.02 else serial % 16
        link = f"10.0.{rack}.{serial % 250 + 1}:5000"
        before = f'{{"controlMode":1,"onTime":{700 + serial % 50},"offTime":100,"outs":21}}'
        sent = '{"controlMode":2,"onTime":1200,"offTime":300,"outs":19}'
        back = sent if result in ("ok", "reset-by-sensor") else before
        if result == "refused-firmware":
            line = (f'{{"time":"{time}","link":"{link}","stableName":null,'
                    f'"firmware":"QUORVANE V2.0.1 B","name":null,"serialNumber":null,'
                    f'"before":null,"sent":null,"readBack":null,"result":"{result}",'
                    f'"reset":[],"report":["Try to connect!","Sensor firmware and scope version '
                    f'do not match!"],"exitCode":{code},"durationMs":{rng.randrange(30, 3000)}}}')
        else:
            report = '[]' if code == 0 else '["Try to connect!","QUORVANE V1.0","Sensor: QV-SIM"]'
            reset = '["onTime"]' if result == "reset-by-sensor" else '[]'
            line = (f'{{"time":"{time}","link":"{link}","stableName":null,'
                    f'"firmware":"QUORVANE V1.0.0","name":"QV-SIM","serialNumber":{serial},'
                    f'"before":{before},"sent":{sent},"readBack":{back},"result":"{result}",'
                    f'"reset":{reset},"report":{report},"exitCode":{code},'
                    f'"durationMs":{rng.randrange(30, 3000)}}}')
        lines.append(line)
        if len(lines) == 10000:
            out.write("\n".join(lines) + "\n")
            lines = []
    if lines:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
