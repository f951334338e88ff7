#!/usr/bin/env python3
"""make-large-document.py text|path N OUT.vxdoc: a document of N entities on
two layers for the scale figures (build, encode, mark, peak memory):
single-stroke serial texts, or ten-point polylines, on a grid in the field."""
import json
import random
import sys

kind, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rng = random.Random(count)
side = max(1, int(count ** 0.5))
step = 90.0 / side
layers = [{"id": 1, "name": "a", "markParams": {"markingSpeed": 2000, "power": 40, "frequency": 30}},
          {"id": 2, "name": "b", "markParams": {"markingSpeed": 1000, "power": 60, "frequency": 50}}]
entities = []
for i in range(count):
    x, y = -45.0 + step * (i % side), -45.0 + step * (i // side)
    e = {"kind": kind, "layer": 1 + (i // 100) % 2}
    if kind == "text":
        e.update({"segments": [{"type": "fixed", "text": "P"},
                               {"type": "serial", "start": i, "step": 1, "digits": 6}],
                  "height": step * 0.3, "origin": [round(x, 4), round(y, 4)]})
    else:
        e["polylines"] = [[[round(x + step * 0.9 * k / 9, 4), round(y + rng.uniform(0, step * 0.8), 4)]
                           for k in range(10)]]
    entities.append(e)
json.dump({"format": "vxdoc", "version": 1, "layers": layers, "entities": entities}, open(out, "w"))
